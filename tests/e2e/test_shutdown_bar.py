"""The shutdown bar on a real X screen: where it opens, what each button asks
of a mock systemd-logind on a private system bus, and where it reopens."""

import unittest

from desktop import SCREEN, SESSION_ID, wait_until
from program_test import LOGOFF, REBOOT, SHUTDOWN, ProgramTest


class ShutdownBarTest(ProgramTest):
    def test_buttons_ask_the_session_manager(self):
        d = self.desktop
        bar = self.open_bar()
        self.assertEqual(d.geometry(bar)[:4], (SCREEN[0] - 518, SCREEN[1] - 79, 268, 49))
        self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", d.wm_state(bar))

        d.click(*self.bar_point(bar, LOGOFF))
        self.assertEqual(wait_until(self.logind_requests, "the log-off request"),
                         {"TerminateSession": [[SESSION_ID]]})
        wait_until(lambda: not d.viewable(bar), "the bar hidden after LogOff")

        for button, method in ((REBOOT, "Reboot"), (SHUTDOWN, "PowerOff")):
            d.mock().ClearCalls()
            bar = self.open_bar()
            d.click(*self.bar_point(bar, button))
            # Interactive: polkit may ask the user.
            self.assertEqual(wait_until(self.logind_requests, f"the {method} request"),
                             {method: [[True]]})
            self.assertTrue(d.viewable(bar), f"the bar stays up after {method}")
            self.close_bar(bar)

        self.assertProgramRunning()

    def test_x_asks_nothing_and_the_bar_reopens_where_it_was_dragged(self):
        d = self.desktop
        bar = self.open_bar()
        # By the margin between LogOff and Reboot.
        moved = self.drag(bar, self.bar_point(bar, (101, 25)), (-300, -200))
        where = d.position(bar)
        self.close_bar(bar)
        self.assertEqual(self.logind_requests(), {})
        self.assertEqual(d.all_calls(), [])

        bar = self.open_bar()
        self.assertEqual(d.position(bar), where)
        self.assertLess(moved[0], -250)

    def test_gif_window_keeps_its_look_and_takes_no_input_behind_the_bar(self):
        d = self.desktop

        def glyph_blue():
            rows = d.screenshot().region(*self.button_rect())
            return sum(p == (0, 0, 255) for row in rows for p in row)

        before = glyph_blue()
        self.assertGreater(before, 5)
        bar = self.open_bar()
        d.pointer(SCREEN[0] // 2, 100)
        # Not greyed: its glyph keeps its colours.
        wait_until(lambda: glyph_blue() == before, "the button's own look behind the bar")

        # Neither a click (a second bar: an error box) nor the menu.
        d.click(*self.button_centre())
        d.click(*self.button_centre(), button=3)
        self.close_bar(bar)
        self.assertEqual(d.windows_named("Vantorel"), [])
        self.assertEqual(self.menus(), [])
        self.assertProgramRunning()


if __name__ == "__main__":
    unittest.main()
