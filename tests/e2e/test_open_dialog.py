"""Opening a GIF file through the button's menu and Qt's own open dialog
(forced through Qt's platform-theme setting, as on a desktop that offers
none): once a lower-case foo.gif is chosen its picture shows in the GIF
window. What the dialog lists is tested in tests/qt_backend."""

import os
import shutil
import unittest

from desktop import SCREEN, wait_until
from program_test import TEAL, ProgramTest
from test_gif_window import menu_rows

HERE = os.path.dirname(os.path.abspath(__file__))
PICTURE = os.path.join(HERE, "..", "data", "corpus", "wuffs", "hippopotamus.regular.gif")


class OpenDialogTest(ProgramTest):
    def program_env(self):
        return {"QT_QPA_PLATFORMTHEME": "generic"}

    def test_open_shows_the_chosen_picture(self):
        d = self.desktop
        folder = os.path.join(d.tmp, "pictures")
        os.makedirs(folder, exist_ok=True)
        shutil.copyfile(PICTURE, os.path.join(folder, "foo.gif"))

        menu = self.open_menu()
        texts = [b for b in menu_rows(d.screenshot(), menu) if b[0] == "text"]
        first, last = texts[3][1], texts[3][2]  # "&Open"
        d.click(menu[0] + menu[2] // 2, menu[1] + (first + last) // 2)
        dialog = d.wait_window("OPEN A GIF FILE")
        wait_until(lambda: d.viewable(dialog), "the open dialog shown")
        self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", d.wm_state(dialog))

        d.type(os.path.join(folder, "foo.gif"))
        d.key("Return")
        wait_until(lambda: not d.windows_named("OPEN A GIF FILE"), "the dialog closed")
        top = SCREEN[1] - 101

        def shows_picture():
            shot = d.screenshot()
            row = [shot.pixel(x, top + 20) for x in range(0, 103)]
            return sum(p != TEAL for p in row) > 80

        wait_until(shows_picture, "the picture in the GIF window")
        self.assertProgramRunning()


if __name__ == "__main__":
    unittest.main()
