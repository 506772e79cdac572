"""Opening a GIF file through the button's menu and Qt's own open dialog
(forced through Qt's platform-theme setting, as on a desktop that offers
none): once a lower-case foo.gif is chosen its picture shows in the GIF
window. What the dialog lists is tested in tests/qt_backend."""

import os
import unittest

from desktop import wait_until
from program_test import ProgramTest

HERE = os.path.dirname(os.path.abspath(__file__))
PICTURE = os.path.join(HERE, "..", "data", "corpus", "wuffs", "hippopotamus.regular.gif")


def foo_gif(desktop):
    """The picture as a lower-case foo.gif in a folder of the desktop's."""
    return desktop.copy_in(PICTURE, os.path.join("pictures", "foo.gif"))


class OpenDialogTest(ProgramTest):
    def program_env(self):
        return {"QT_QPA_PLATFORMTHEME": "generic"}

    def test_open_shows_the_chosen_picture(self):
        chosen = foo_gif(self.desktop)
        dialog = self.open_dialog()
        self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", self.desktop.wm_state(dialog))

        self.choose_file(chosen)
        wait_until(self.shows_picture, "the picture in the GIF window")
        self.assertProgramRunning()


if __name__ == "__main__":
    unittest.main()
