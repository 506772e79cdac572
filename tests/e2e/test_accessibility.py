"""What a screen reader finds, over AT-SPI: with a private session bus, the
accessibility bus of at-spi2-core behind it and accessibility on, both
windows' buttons by role and name (the glyph-only button by its hint, the
bar's by their captions without the "&"), the menu's items by their texts;
the GIF window's button pressed through its action opens the bar, and
LogOff pressed so asks to end the session as a click does."""

import json
import os
import subprocess
import unittest

from desktop import SESSION_ID, TIMEOUT, wait_until
from program_test import BAR, GIF_WINDOW, ProgramTest, needs

HERE = os.path.dirname(os.path.abspath(__file__))
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
GLYPH_BUTTON = "Right Click This Button"
BAR_BUTTONS = ["X", "LogOff", "Reboot", "Shutdown"]
MENU_ITEMS = ["Animate", "Stop Animation", "ShutdownMenu", "Open", "Close"]


@needs({"at-spi2-core": os.access(LAUNCHER, os.X_OK),
        # The interpreter the probe runs in.
        "python3-pyatspi": subprocess.run(["/usr/bin/python3", "-c", "import pyatspi"],
                                          capture_output=True).returncode == 0})
class AccessibilityTest(ProgramTest):
    session_bus = True

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.desktop.start_service([LAUNCHER, "--launch-immediately"], "org.a11y.Bus")

    def program_env(self):
        # What a running screen reader turns on; the bus's own switch is
        # kept in the desktop's settings, which this desktop has none of.
        return {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}

    def probe(self, *args):
        return subprocess.run(["/usr/bin/python3", os.path.join(HERE, "atspi_probe.py"), *args],
                              env=self.desktop.env(), capture_output=True, text=True,
                              timeout=TIMEOUT)

    def named(self, window, role):
        """The names of the objects of `role` in `window`, in tree order."""
        result = self.probe("list")
        if result.returncode != 0:
            return []
        return [name for w, r, name, _ in json.loads(result.stdout) if w == window and r == role]

    def press(self, name):
        result = self.probe("press", name)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_buttons_and_menu_items_by_role_and_name(self):
        wait_until(lambda: self.named(GIF_WINDOW, "push button") == [GLYPH_BUTTON],
                   "the GIF window's button named by its hint")

        # The menu by keyboard, as a screen reader's user opens it: each Down
        # moves the focus to an item, until the watcher has heard of one.
        d = self.desktop
        watcher = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(HERE, "atspi_probe.py"), "menu", str(int(TIMEOUT))],
            env=d.env(), stdout=subprocess.PIPE, text=True)


        def end_watcher():
            watcher.kill()
            watcher.wait()
            watcher.stdout.close()

        self.addCleanup(end_watcher)
        self.assertEqual(watcher.stdout.readline().strip(), "listening")
        d.focus(self.gif)
        d.key("shift+F10")
        wait_until(self.menus, "the menu")
        wait_until(lambda: d.key("Down") or watcher.poll() is not None, "a menu item focused")
        items = json.loads(watcher.stdout.readline())
        self.assertEqual([name for role, name in items if role == "menu item"], MENU_ITEMS)
        self.close_menu()

        self.press(GLYPH_BUTTON)
        bar = self.desktop.wait_window(BAR)  # opened through the action
        wait_until(lambda: self.named(BAR, "push button") == BAR_BUTTONS,
                   "the bar's buttons by their captions")
        self.assertEqual(self.desktop.all_calls(), [])

        self.press("LogOff")
        self.assertEqual(wait_until(lambda: self.desktop.calls("TerminateSession"),
                                    "the log-off asked for"), [[SESSION_ID]])
        wait_until(lambda: not self.desktop.viewable(bar), "the bar hidden after LogOff")
        self.assertProgramRunning()


if __name__ == "__main__":
    unittest.main()
