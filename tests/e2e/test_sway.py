"""The program on a real Wayland compositor: sway, headless, with XWayland.
Without rules the gadget maps on XWayland at its size, borderless, and its
menu opens (sway centres it: an X11 window cannot place itself there); with
the README's rules for sway it sits at (0, H - 101) and the bar at
(W - 518, H - 79), on every workspace.

sway refuses to run as root: run so, the test starts it as the unprivileged
user nobody. Skipped, saying why, where sway or XWayland is missing or sway
cannot start."""

import json
import os
import pwd
import re
import shutil
import subprocess
import tempfile
import unittest

from desktop import Desktop, wait_until
from program_test import BAR, GIF_WINDOW, ProgramTest, needs

HERE = os.path.dirname(os.path.abspath(__file__))
README = os.path.join(HERE, "..", "..", "README.md")
UNPRIVILEGED = "nobody"


def readme_rules():
    """The README's for_window lines for sway, as written there."""
    with open(README) as f:
        return [line.strip() for line in f if line.strip().startswith('for_window [class="vantorel"')]


class SwayUnavailable(Exception):
    pass


class SwayDesktop(Desktop):
    """A Desktop whose X server is the XWayland of a headless sway, which is
    also the window manager."""

    def __init__(self, screen, rules=()):
        super().__init__(window_manager=False, screen=screen)
        self.rules = rules
        self.sway_dir = None
        self.sway_socket = None

    def stop(self):
        super().stop()
        if self.sway_dir:
            shutil.rmtree(self.sway_dir, ignore_errors=True)

    def _start_x(self):
        user = pwd.getpwnam(UNPRIVILEGED) if os.getuid() == 0 else pwd.getpwuid(os.getuid())
        me = pwd.getpwuid(os.getuid()).pw_name
        # sway's home and runtime folder, the unprivileged user's own.
        self.sway_dir = tempfile.mkdtemp(prefix="vantorel-sway-")
        os.chown(self.sway_dir, user.pw_uid, user.pw_gid)
        display_file = os.path.join(self.sway_dir, "display")
        config = os.path.join(self.sway_dir, "config")
        with open(config, "w") as f:
            f.write("xwayland force\n")
            f.write(f"output HEADLESS-1 resolution {self.screen[0]}x{self.screen[1]}\n")
            # The program runs as the test's user: XWayland lets that user in,
            # then tells its display.
            f.write(f"exec sh -c 'xhost +si:localuser:{me} && echo \"$DISPLAY\" > {display_file}'\n")
            for rule in self.rules:
                f.write(rule + "\n")
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.sway_dir,
               "XDG_RUNTIME_DIR": self.sway_dir, "WLR_BACKENDS": "headless",
               "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"}
        command = ["sway", "-c", config]
        if os.getuid() == 0:
            command = ["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}",
                       "--clear-groups"] + command
        sway = self._spawn(command, env=env)

        def display():
            if sway.poll() is not None:
                raise SwayUnavailable(f"sway ended with status {sway.returncode}: "
                                      + (self.log(command[0])[-1500:] or "(no log)"))
            try:
                with open(display_file) as f:
                    return f.read().strip()
            except OSError:
                return None

        self.display = wait_until(display, "XWayland's display from sway")
        sockets = [n for n in os.listdir(self.sway_dir) if n.startswith("sway-ipc.")]
        self.sway_socket = os.path.join(self.sway_dir, sockets[0])

    def sway_nodes(self, name):
        """sway's nodes for the windows titled `name`."""
        out = subprocess.run(["swaymsg", "-s", self.sway_socket, "-t", "get_tree", "-r"],
                             capture_output=True, text=True, check=True, timeout=30).stdout
        found = []

        def walk(node):
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                if child.get("name") == name:
                    found.append(child)
                walk(child)

        walk(json.loads(out))
        return found


@needs({"sway": shutil.which("sway") and shutil.which("swaymsg"),
        "xwayland": shutil.which("Xwayland"),
        "x11-xserver-utils": shutil.which("xhost"),
        # To run sway as an unprivileged user.
        "util-linux (setpriv)": os.getuid() != 0 or shutil.which("setpriv")})
class SwayTest(ProgramTest):
    rules = ()

    @classmethod
    def setUpClass(cls):
        try:
            super().setUpClass()
        except SwayUnavailable as reason:
            raise unittest.SkipTest(f"sway cannot run here: {reason}")

    @classmethod
    def new_desktop(cls):
        return SwayDesktop(cls.screen, cls.rules)

    def gif_place(self):
        return None  # sway's to choose, or its rules'


class WithoutRulesTest(SwayTest):
    screen = (1024, 768)

    def test_maps_at_its_size_borderless_and_its_menu_opens(self):
        d = self.desktop
        self.assertEqual(wait_until(lambda: d.geometry(self.gif), "the window's geometry")[2:4],
                         (104, 71))
        node = wait_until(lambda: d.sway_nodes(GIF_WINDOW), "sway's node of the window")[0]
        self.assertEqual(node["type"], "floating_con")
        self.assertIn(node["border"], ("none", "csd"))
        self.assertEqual(node["window_properties"]["class"], "vantorel")
        self.open_menu()
        self.assertProgramRunning()


class ReadmeRulesTest(SwayTest):
    screen = (1920, 1080)
    rules = tuple(readme_rules())

    def test_places_both_windows_as_on_x11_on_every_workspace(self):
        d = self.desktop
        width, height = self.screen
        # The README's numbers are those of its rule for this screen.
        positions = [tuple(int(v) for v in re.search(r"move position (\d+) px (\d+) px", r).groups())
                     for r in self.rules]
        self.assertEqual(positions, [(0, height - 101), (width - 518, height - 79)])

        wait_until(lambda: d.position(self.gif) == (0, height - 101), "the GIF window at its place")
        bar = self.open_bar()
        wait_until(lambda: d.position(bar) == (width - 518, height - 79), "the bar at its place")
        for name in (GIF_WINDOW, BAR):
            node = d.sway_nodes(name)[0]
            self.assertTrue(node["sticky"], name)
            self.assertEqual(node["border"], "none", name)
        self.assertProgramRunning()


if __name__ == "__main__":
    unittest.main()
