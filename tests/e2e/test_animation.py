"""An animated GIF opened from the menu plays in the GIF window, stretched
into the control; "Animate" and "&Stop Animation" start and stop it."""

import os
import shutil
import unittest

from desktop import wait_until
from program_test import ANIMATE, STOP, TEAL, ProgramTest

HERE = os.path.dirname(os.path.abspath(__file__))
# 15 frames of a running horse, a second each, looping for ever.
ANIMATION = os.path.join(HERE, "..", "data", "corpus", "wuffs", "muybridge.gif")


def horse(desktop):
    """The animation, copied to a short path to type into the dialog."""
    chosen = os.path.join(desktop.tmp, "horse.gif")
    shutil.copyfile(ANIMATION, chosen)
    return chosen


class AnimationTest(ProgramTest):
    def picture(self):
        """The GIF control's pixels above the button."""
        return [p for row in self.control() for p in row]

    def test_plays_and_stops(self):
        self.open_file(horse(self.desktop))

        # Stretched over the whole control: no desktop colour left in it.
        def stretched():
            shot = self.picture()
            return shot if all(p != TEAL for p in shot) else None

        first = wait_until(stretched, "the first frame stretched into the control")
        self.choose(ANIMATE)
        second = wait_until(lambda: (lambda s: s if s != first else None)(self.picture()),
                            "a later frame shown")
        self.assertNotEqual(first, second)

        # Stopping puts frame 1 back.
        self.choose(STOP)
        wait_until(lambda: self.picture() == first, "frame 1 shown again after Stop Animation")
        self.assertProgramRunning()

    def window_pixels(self):
        left, top = self.desktop.position(self.gif)
        return self.desktop.screenshot().region(left, top, 104, 71)

    def test_frames_shown_as_a_full_repaint_shows_them(self):
        """Frames reach the screen by the shortest road, the button laid over
        them by the program; a repaint of the whole window (after a menu
        covered it) must show the very same pixels."""
        d = self.desktop
        self.open_file(horse(d))
        first = wait_until(lambda: (lambda s: s if all(p != TEAL for p in s) else None)(
            self.picture()), "the first frame")
        self.choose(ANIMATE)
        wait_until(lambda: self.picture() != first, "a later frame shown")
        self.choose(STOP)
        wait_until(lambda: self.picture() == first, "frame 1 shown again")
        d.pointer(500, 100)
        shown = wait_until(lambda: (lambda a, b: a if a == b else None)(
            self.window_pixels(), self.window_pixels()), "a steady picture")

        # The menu opens over the window; closed, it leaves the window to be
        # painted again in full.
        self.open_menu()
        self.close_menu()
        d.pointer(500, 100)
        wait_until(lambda: self.window_pixels() == shown, "the same pixels after a full repaint")
        self.assertProgramRunning()


if __name__ == "__main__":
    unittest.main()
