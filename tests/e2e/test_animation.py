"""An animated GIF opened from the menu plays in the GIF window, stretched
into the control; "Animate" and "&Stop Animation" start and stop it."""

import os
import shutil
import unittest

from desktop import wait_until
from program_test import TEAL, ProgramTest
from test_gif_window import menu_rows

HERE = os.path.dirname(os.path.abspath(__file__))
# 15 frames of a running horse, a second each, looping for ever.
ANIMATION = os.path.join(HERE, "..", "data", "corpus", "wuffs", "muybridge.gif")

# Menu rows in order: Animate, Stop Animation, ShutdownMenu, Open, Close.
ANIMATE, STOP, OPEN = 0, 1, 3


class AnimationTest(ProgramTest):
    def choose(self, row):
        d = self.desktop
        menu = self.open_menu()
        texts = [b for b in menu_rows(d.screenshot(), menu) if b[0] == "text"]
        first, last = texts[row][1], texts[row][2]
        d.click(menu[0] + menu[2] // 2, menu[1] + (first + last) // 2)
        wait_until(lambda: not [p for p in d.popups() if p[3] > 60], "the menu closed")

    def picture(self):
        """The GIF control's pixels above the button (the button lies over
        the control and is left out)."""
        left, top = self.desktop.position(self.gif)
        rows = self.desktop.screenshot().region(left, top, 103, 44)
        return [p for row in rows for p in row]

    def test_plays_and_stops(self):
        d = self.desktop
        chosen = os.path.join(d.tmp, "horse.gif")
        shutil.copyfile(ANIMATION, chosen)
        self.choose(OPEN)
        wait_until(lambda: d.windows_named("OPEN A GIF FILE"), "the open dialog")
        d.type(chosen)
        d.key("Return")
        wait_until(lambda: not d.windows_named("OPEN A GIF FILE"), "the dialog closed")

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


if __name__ == "__main__":
    unittest.main()
