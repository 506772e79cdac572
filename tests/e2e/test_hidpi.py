"""The program on a 1920 x 1080 screen at a desktop scale of 2, set either
way a desktop sets it (Xft.dpi in the X resources, or Qt's own scale
factor; never both, which would make 4): the windows sit where the layout
puts them, in device pixels twice their sizes, and the button's glyph and
the windows' icons are scaled by whole pixels, not smoothed."""

import subprocess
import unittest

from desktop import Desktop, wait_until
from program_test import BAR, GIF_WINDOW
from test_gif_window import whole_pixel_blocks, window_icons

SCREEN = (1920, 1080)
BUTTON = (66, 90, 56, 44)  # the GIF window's button, in device pixels
INSIDE = 6  # its frame, and the focus frame within it, left out


def smoothed_pixels(picture, x, y, w, h):
    """Blends of the glyph's blue and aqua with its grey and black: none
    where each art pixel is a square of device pixels."""
    pure = {(0, 0, 255), (0, 255, 255)}
    count = 0
    for row in picture.region(x, y, w, h):
        for r, g, b in row:
            if b > 100 and r < 100 and (r, g, b) not in pure:
                count += 1
    return count


class HiDpiTest(unittest.TestCase):
    moves = 0

    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop(screen=SCREEN).start()

    @classmethod
    def tearDownClass(cls):
        cls.desktop.stop()

    def resources(self, text):
        subprocess.run(["xrdb", "-load", "-"], input=text.encode(), env=self.desktop.env(),
                       check=True, timeout=30)

    def check_at_scale_two(self, **env):
        d = self.desktop
        program = d.start_program(**env)
        try:
            gif = d.wait_window(GIF_WINDOW)
            wait_until(lambda: (d.geometry(gif) or ())[:4] == (0, 878, 208, 142),
                       "the GIF window at (0, 878), 208 x 142")
            x, y, w, h = BUTTON
            glyph = wait_until(
                lambda: (lambda shot: shot if any(p == (0, 0, 255) for row in
                                                   shot.region(x, 878 + y, w, h) for p in row)
                         else None)(d.screenshot()),
                "the button's glyph drawn")
            self.assertEqual(smoothed_pixels(glyph, x + INSIDE, 878 + y + INSIDE, w - 2 * INSIDE,
                                             h - 2 * INSIDE), 0)

            d.click(x + w // 2, 878 + y + h // 2)
            bar = d.wait_window(BAR)
            # Left = 960 - 518, Top = 540 - 79, in pixels of the scaled layout.
            wait_until(lambda: (d.geometry(bar) or ())[:4] == (884, 922, 536, 98),
                       "the bar at (884, 922), 536 x 98")
            # The windows' icons at twice their sizes, still whole pixels of
            # their art.
            for window in (gif, bar):
                icons = wait_until(lambda: window_icons(d, window), "the window's icon")
                self.assertEqual([side for side, _ in icons], [32, 64, 96, 128])
                for side, rows in icons:
                    block = side // 32 if side % 32 == 0 else side // 16
                    self.assertTrue(whole_pixel_blocks(side, rows, block), side)
            self.assertIsNone(program.poll(), d.program_log())
        finally:
            # Away, so that the next click moves the pointer (a move to where
            # it already is would wait for ever).
            HiDpiTest.moves += 1
            d.pointer(SCREEN[0] // 2, 100 + HiDpiTest.moves)
            program.terminate()
            program.wait(timeout=30)
            d.processes.remove(program)

    def test_xft_dpi_192(self):
        self.resources("Xft.dpi: 192\n")
        self.check_at_scale_two()

    def test_qt_scale_factor_2(self):
        self.resources("")
        self.check_at_scale_two(QT_SCALE_FACTOR="2")


if __name__ == "__main__":
    unittest.main()
