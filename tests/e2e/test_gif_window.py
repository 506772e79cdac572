"""The GIF window on a real X screen: its place, its taskbar state, what it
shows, dragging, the button's menu and closing the program."""

import unittest

from desktop import SCREEN, wait_until
from program_test import BAR, TEAL, ProgramTest, menu_rows


class WindowIconTest(ProgramTest):
    def test_both_windows_offer_their_own_art_at_four_sizes(self):
        bar = self.open_bar()
        self.assertNotEqual(self.assertIconsOfItsArt(self.gif, "GIF window"),
                            self.assertIconsOfItsArt(bar, "bar"))


class GifWindowTest(ProgramTest):
    def test_sits_bottom_left_off_the_taskbar_showing_its_background_and_button(self):
        d = self.desktop
        self.assertEqual(d.geometry(self.gif)[:4], (0, SCREEN[1] - 101, 104, 71))
        state = d.wm_state(self.gif)
        self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", state)
        self.assertIn("_NET_WM_STATE_SKIP_PAGER", state)

        shot = d.screenshot()
        top = SCREEN[1] - 101
        # The empty GIF control, and the strips it leaves, show the background.
        for x, y in [(2, 2), (100, 40), (103, 10), (50, 70), (10, 60)]:
            self.assertEqual(shot.pixel(x, top + y), TEAL, (x, y))
        button = [p for row in shot.region(*self.button_rect()) for p in row]
        self.assertLess(button.count(TEAL), len(button) // 4)
        # The glyph's panel, blue and aqua.
        self.assertIn((0, 0, 255), button)
        self.assertIn((0, 255, 255), button)

    def test_drags_from_its_surface_but_not_from_its_button(self):
        moved = self.drag(self.gif, self.gif_point(80, 20), (150, -120))
        self.assertGreater(moved[0], 140)
        self.assertLess(moved[1], -110)
        after_first = self.desktop.position(self.gif)

        # Pressing the button and dragging off it neither moves the window
        # nor clicks the button.
        self.drag_without_move(self.button_centre(), (60, -60))
        moved = self.drag(self.gif, self.gif_point(10, 10), (-40, 30))
        x, y = self.desktop.position(self.gif)
        self.assertEqual((x - after_first[0], y - after_first[1]), moved)
        self.assertEqual(self.desktop.windows_named(BAR), [])

    def test_button_menu_shows_five_items_and_a_separator(self):
        menu = self.open_menu()
        x, y, _, h = menu
        # At the pointer: below it, or above it when there is no room below.
        pointer = self.button_centre()
        self.assertEqual(x, pointer[0])
        self.assertIn(pointer[1], (y, y + h))
        bands = menu_rows(self.desktop.screenshot(), menu)
        kinds = [kind for kind, _, _ in bands]
        self.assertEqual(kinds, ["text"] * 4 + ["separator"] + ["text"], bands)

        # The third item opens the shutdown bar.
        self.click_row(menu, bands[2])
        bar = self.desktop.wait_window(BAR)
        wait_until(lambda: not self.menus(), "the menu closed")
        self.close_bar(bar)

        # The last item closes the program.
        menu = self.open_menu()
        bands = menu_rows(self.desktop.screenshot(), menu)
        self.click_row(menu, bands[-1])
        self.assertProgramEnds()


if __name__ == "__main__":
    unittest.main()
