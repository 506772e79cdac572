"""An animated GIF opened from the menu plays in the GIF window, stretched
into the control; "Animate" and "&Stop Animation" start and stop it."""

import os
import unittest

from desktop import wait_for, wait_until
from program_test import ANIMATE, STOP, TEAL, ProgramTest

HERE = os.path.dirname(os.path.abspath(__file__))
# 15 frames of a running horse, a second each, looping for ever.
ANIMATION = os.path.join(HERE, "..", "data", "corpus", "wuffs", "muybridge.gif")


def horse(desktop):
    """The animation, copied to a short path to type into the dialog."""
    return desktop.copy_in(ANIMATION, "horse.gif")


def stretched(picture):
    """Stretched over the whole control: no desktop colour left in it."""
    return all(p != TEAL for p in picture)


class AnimationTest(ProgramTest):
    def picture(self):
        """The GIF control's pixels above the button."""
        return [p for row in self.control() for p in row]

    def play_and_stop(self):
        """Opens the animation, plays it until a later frame shows and stops
        it, which puts frame 1 back."""
        self.open_file(horse(self.desktop))
        first = wait_for(self.picture, stretched, "the first frame stretched into the control")
        self.choose(ANIMATE)
        wait_for(self.picture, lambda shown: shown != first, "a later frame shown")
        self.choose(STOP)
        wait_until(lambda: self.picture() == first, "frame 1 shown again after Stop Animation")

    def test_plays_and_stops(self):
        self.play_and_stop()
        self.assertProgramRunning()

    def window_pixels(self):
        left, top = self.desktop.position(self.gif)
        return self.desktop.screenshot().region(left, top, 104, 71)

    def test_frames_shown_as_a_full_repaint_shows_them(self):
        """Frames reach the screen by the shortest road, the button laid over
        them by the program; a repaint of the whole window (after a menu
        covered it) must show the very same pixels."""
        d = self.desktop
        self.play_and_stop()
        d.pointer(500, 100)
        shown, _ = wait_for(lambda: (self.window_pixels(), self.window_pixels()),
                            lambda twice: twice[0] == twice[1], "a steady picture")

        # The menu opens over the window; closed, it leaves the window to be
        # painted again in full.
        self.open_menu()
        self.close_menu()
        d.pointer(500, 100)
        wait_until(lambda: self.window_pixels() == shown, "the same pixels after a full repaint")
        self.assertProgramRunning()


if __name__ == "__main__":
    unittest.main()
