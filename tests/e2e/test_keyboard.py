"""The program by keyboard, as the platform's push buttons behave: Space and
Enter click the focused button, which shows a focus frame from the moment
its window opens; Shift+F10 opens the menu as the Menu key does; the access
letters of the shutdown bar work; once the bar or the open dialog has
closed, the keyboard focus is back on the GIF window's button; the window
manager's close (Alt+F4) ends the program as "Close" does."""

import unittest

from desktop import SESSION_ID, wait_until
from program_test import BAR, DIALOG, ProgramTest

# The bar's buttons as (left, top, width, height) in its client area.
X_BUTTON = (12, 17, 25, 17)
LOGOFF_BUTTON = (44, 17, 50, 17)


class KeyboardTest(ProgramTest):
    def looks(self, bar, button):
        left, top = self.desktop.position(bar)
        return self.desktop.screenshot().region(left + button[0], top + button[1], *button[2:])

    def open_bar_by_key(self, key):
        d = self.desktop
        d.focus(self.gif)
        d.key(key)
        return d.wait_window(BAR)

    def test_menu_by_shift_f10_and_by_the_menu_key(self):
        d = self.desktop
        d.focus(self.gif)
        for key in ("shift+F10", "Menu"):
            d.key(key)
            wait_until(self.menus, f"the menu opened by {key}")
            self.close_menu()
        self.assertEqual(d.windows_named(BAR), [])
        self.assertProgramRunning()

    def test_bar_by_keyboard_shows_its_focus_and_clicks_with_space_and_enter(self):
        d = self.desktop
        bar = self.open_bar_by_key("Return")
        # X has the focus as the bar opens and shows it: it looks otherwise
        # once the focus has moved on.
        focused = self.looks(bar, X_BUTTON)
        d.key("Tab")
        wait_until(lambda: self.looks(bar, X_BUTTON) != focused, "the focus frame leaving X")
        self.assertEqual(self.desktop.calls("TerminateSession"), [])

        d.key("space")  # LogOff
        wait_until(lambda: d.calls("TerminateSession"), "the log-off by Space")
        wait_until(lambda: not d.viewable(bar), "the bar hidden after LogOff")

        # It reopens with LogOff focused, and shows it before any key moved it.
        d.mock().ClearCalls()
        bar = self.open_bar_by_key("space")
        focused = self.looks(bar, LOGOFF_BUTTON)
        d.key("shift+Tab")
        wait_until(lambda: self.looks(bar, LOGOFF_BUTTON) != focused,
                   "the focus frame leaving LogOff")
        d.key("Tab")
        wait_until(lambda: self.looks(bar, LOGOFF_BUTTON) == focused,
                   "the focus frame back on LogOff")
        d.key("Return")
        self.assertEqual(wait_until(lambda: d.calls("TerminateSession"), "the log-off by Enter"),
                         [[SESSION_ID]])
        wait_until(lambda: not d.viewable(bar), "the bar hidden after LogOff")

        # Access letters: Alt+B is Reboot, and the bar stays.
        bar = self.open_bar_by_key("Return")
        d.key("alt+b")
        wait_until(lambda: d.calls("Reboot"), "the reboot by its access letter")
        self.assertTrue(d.viewable(bar))
        self.assertProgramRunning()

    def test_focus_comes_back_to_the_button_after_the_bar_and_the_dialog(self):
        d = self.desktop

        def menu_by_shift_f10():
            # The focus is the GIF window's again, and its button takes the key.
            wait_until(lambda: d.focused() == self.gif, "the focus back on the GIF window")
            d.key("shift+F10")
            wait_until(self.menus, "the menu opened by Shift+F10")

        bar = self.open_bar_by_key("space")
        d.key("space")  # X, which has the focus as the bar opens
        wait_until(lambda: not d.viewable(bar), "the bar closed by Space")
        menu_by_shift_f10()

        d.key("o")  # "&Open"
        d.wait_window(DIALOG)
        d.key("Escape")
        wait_until(lambda: not d.windows_named(DIALOG), "the dialog closed")
        menu_by_shift_f10()
        self.close_menu()
        self.assertEqual(d.all_calls(), [])
        self.assertProgramRunning()

    def test_the_window_managers_close_ends_the_program(self):
        # Alt+F4, which openbox turns into a close request to the window.
        self.desktop.focus(self.gif)
        self.desktop.key("alt+F4")
        self.assertProgramEnds()


if __name__ == "__main__":
    unittest.main()
