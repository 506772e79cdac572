"""The program on a 1920 x 1080 screen at a desktop scale of 2, set either
way a desktop sets it (Xft.dpi in the X resources, or Qt's own scale
factor; never both, which would make 4): the windows sit where the layout
puts them, in device pixels twice their sizes, and the button's glyph and
the windows' icons are scaled by whole pixels, not smoothed."""

import subprocess
import unittest

from desktop import wait_for, wait_until
from program_test import ProgramTest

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


class ScaleTwo(ProgramTest):
    """The checks at scale 2, which each subclass sets its own way."""
    screen = (1920, 1080)
    scale = 2
    resources = ""  # the X resources, loaded before the program starts

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        if cls.resources:
            subprocess.run(["xrdb", "-load", "-"], input=cls.resources.encode(),
                           env=cls.desktop.env(), check=True, timeout=30)

    def check_at_scale_two(self):
        d = self.desktop
        wait_until(lambda: (d.geometry(self.gif) or ())[:4] == (0, 878, 208, 142),
                   "the GIF window at (0, 878), 208 x 142")
        x, y, w, h = self.button_rect()
        glyph = wait_for(d.screenshot, lambda shot: any(
            p == (0, 0, 255) for row in shot.region(x, y, w, h) for p in row),
            "the button's glyph drawn")
        self.assertEqual(smoothed_pixels(glyph, x + INSIDE, y + INSIDE, w - 2 * INSIDE,
                                         h - 2 * INSIDE), 0)

        bar = self.open_bar()
        # Left = 960 - 518, Top = 540 - 79, in pixels of the scaled layout.
        wait_until(lambda: (d.geometry(bar) or ())[:4] == (884, 922, 536, 98),
                   "the bar at (884, 922), 536 x 98")
        # The windows' icons at twice their sizes, still whole pixels of
        # their art.
        self.assertIconsOfItsArt(self.gif, "GIF window")
        self.assertIconsOfItsArt(bar, "bar")
        self.assertProgramRunning()


class XftDpiTest(ScaleTwo):
    resources = "Xft.dpi: 192\n"

    def test_xft_dpi_192(self):
        self.check_at_scale_two()


class QtScaleFactorTest(ScaleTwo):
    def program_env(self):
        return {"QT_SCALE_FACTOR": "2"}

    def test_qt_scale_factor_2(self):
        self.check_at_scale_two()


if __name__ == "__main__":
    unittest.main()
