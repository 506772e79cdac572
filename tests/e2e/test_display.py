"""Choosing the display: no display, one that cannot be opened, a Wayland
session (the program goes through XWayland), native Wayland chosen by the
user (one line says what it cannot do), and moving without a window
manager."""

import os
import subprocess
import unittest

from desktop import MACHINE_SESSION, TIMEOUT, program_path
from program_test import ProgramTest


class NoDisplayTest(unittest.TestCase):
    def run_program(self, **env):
        clean = {k: v for k, v in os.environ.items()
                 if not k.startswith(MACHINE_SESSION + ("DISPLAY",))}
        clean.update(DBUS_SESSION_BUS_ADDRESS="disabled:",
                     DBUS_SYSTEM_BUS_ADDRESS="unix:path=/nonexistent/vantorel-test-bus")
        clean.update(env)
        return subprocess.run([program_path()], env=clean, capture_output=True, text=True,
                              timeout=TIMEOUT, stdin=subprocess.DEVNULL)

    def test_ends_with_one_clear_line(self):
        cases = [
            ({}, "DISPLAY is not set"),
            ({"WAYLAND_DISPLAY": "wayland-vantorel-none"},
             "no X server (DISPLAY is not set): start XWayland, or enable it"),
            ({"DISPLAY": ":9731"}, "cannot open display :9731"),
        ]
        for env, message in cases:
            with self.subTest(env=env):
                result = self.run_program(**env)
                self.assertNotEqual(result.returncode, 0)
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertIn(message, lines[0])

    def test_native_wayland_says_what_it_cannot_do(self):
        # No compositor answers here, so Qt then gives up on its own.
        result = self.run_program(QT_QPA_PLATFORM="wayland",
                                  WAYLAND_DISPLAY="wayland-vantorel-none",
                                  XDG_RUNTIME_DIR=os.environ.get("TMPDIR", "/tmp"))
        lines = [l for l in result.stderr.splitlines() if l.startswith("vantorel:")]
        self.assertEqual(len(lines), 1, result.stderr)
        self.assertIn("placing them and keeping them off it need XWayland", lines[0])


class WaylandSessionTest(ProgramTest):
    def program_env(self):
        # A Wayland session whose compositor the program must not use.
        return {"WAYLAND_DISPLAY": "wayland-vantorel-none", "XDG_SESSION_TYPE": "wayland"}

    def test_runs_on_the_x_server(self):
        # The fixture has seen the GIF window at its place on the X screen.
        self.assertProgramRunning()


class WithoutWindowManagerTest(ProgramTest):
    window_manager = False

    def test_moves_the_window_itself(self):
        moved = self.drag(self.gif, self.gif_point(60, 30), (200, -150))
        self.assertGreater(moved[0], 190)
        self.assertLess(moved[1], -140)


if __name__ == "__main__":
    unittest.main()
