"""Shared base of the end-to-end tests: one private desktop per test class,
a fresh program for each test."""

import unittest

from desktop import SCREEN, Desktop, wait_until

TEAL = (0, 128, 128)  # the classic desktop colour, clBackground here
GIF_WINDOW = "Form2"
BAR = "Shutdown"
# What the program may ask logind.
REQUESTS = ("TerminateSession", "Reboot", "PowerOff")


def needs(packages):
    """Skips a suite, saying so in one line, where something it needs is not
    installed: `packages` maps each package to whether it is there."""
    missing = [name for name, present in packages.items() if not present]
    return unittest.skipIf(missing, missing and
                           f"{missing[0]} is not installed (./scripts/install-deps test)")


def whole_pixel_blocks(side, rows, block):
    """Whether the image is made of block x block squares of one colour."""
    return all(rows[y][x] == rows[y - y % block][x - x % block]
               for y in range(side) for x in range(side))


class ProgramTest(unittest.TestCase):
    window_manager = True
    session_bus = False  # else the program has no session bus
    screen = SCREEN
    scale = 1  # the desktop's, which the windows' sizes and places follow

    @classmethod
    def setUpClass(cls):
        # Stopped also when a subclass's own setup fails after this.
        cls.desktop = cls.new_desktop()
        cls.addClassCleanup(cls.desktop.stop)
        cls.desktop.start()

    @classmethod
    def new_desktop(cls):
        return Desktop(window_manager=cls.window_manager, screen=cls.screen,
                       session_bus=cls.session_bus)

    def setUp(self):
        self.desktop.mock().ClearCalls()
        # Away from where the windows come, so no tooltip covers them.
        self.desktop.pointer(self.screen[0] // 2, 100)
        self.program = self.desktop.start_program(**self.program_env())
        self.addCleanup(self._end_program)
        self.gif = self.wait_gif_window()

    def program_env(self):
        """What a test class adds to the program's environment."""
        return {}

    def _end_program(self):
        self.desktop.end(self.program)

    def logind_requests(self):
        """The requests the mock logind of the program's system bus got."""
        return {m: c for m in REQUESTS if (c := self.desktop.calls(m))}

    def assertProgramRunning(self):
        self.assertIsNone(self.program.poll(), self.desktop.program_log())

    # --- the GIF window ---

    def gif_place(self):
        """Where the GIF window comes, bottom left; None where the window
        manager places it."""
        return (0, self.screen[1] - 101 * self.scale)

    def wait_gif_window(self):
        """Waits for the GIF window at its place (else shown at all); returns it."""
        d = self.desktop
        gif = d.wait_window(GIF_WINDOW)
        place = self.gif_place()
        if place is None:
            wait_until(lambda: d.viewable(gif), "the GIF window shown")
        else:
            wait_until(lambda: d.position(gif) == place, f"the GIF window at {place}")
        return gif

    def gif_point(self, x, y):
        """A point of the GIF window, in root coordinates."""
        left, top = self.desktop.position(self.gif)
        return left + x, top + y

    def button_centre(self):
        return self.gif_point(33 + 14, 45 + 11)

    def menus(self):
        """The popups tall enough to be the menu: a tooltip may be up too."""
        return [p for p in self.desktop.popups() if p[3] > 60]

    def open_menu(self):
        """Right-clicks the button; returns the menu's rectangle."""
        self.desktop.click(*self.button_centre(), button=3)
        return wait_until(self.menus, "the popup menu")[0]

    def bar_point(self, bar, point):
        """A point of the shutdown bar, in root coordinates."""
        left, top = self.desktop.position(bar)
        return left + point[0], top + point[1]

    def open_bar(self):
        self.desktop.click(*self.button_centre())
        bar = self.desktop.wait_window(BAR)
        wait_until(lambda: self.desktop.viewable(bar), "the shutdown bar shown")
        return bar

    # --- the windows' icons ---

    def assertIconsOfItsArt(self, window, name):
        """Waits for `window`'s icons and checks them: its art at 16, 32, 48
        and 64 pixels times the desktop's scale, each a whole multiple of the
        art drawn at 16 or 32 pixels. Returns them."""
        icons = wait_until(lambda: self.desktop.window_icons(window), f"the {name}'s icon")
        self.assertEqual([side for side, _ in icons],
                         [s * self.scale for s in (16, 32, 48, 64)], name)
        for side, rows in icons:
            block = side // 32 if side % 32 == 0 else side // 16
            self.assertTrue(whole_pixel_blocks(side, rows, block), f"{name} at {side}")
        return icons

    # --- dragging ---

    def drag(self, window, start, delta):
        """Drags from `start` by `delta` and waits until `window` has followed;
        returns how far it moved."""
        d = self.desktop
        before = d.position(window)
        d.pointer(*start)
        d.press()
        try:
            # The move starts once the program has seen the press: nudge the
            # pointer until the window follows it.
            nudges = [0]

            def follows():
                nudges[0] += 1
                d.pointer(start[0] + nudges[0], start[1])
                return d.position(window) != before

            wait_until(follows, "the window following the pointer")
            for step in (0.5, 1.0):
                d.pointer(int(start[0] + delta[0] * step), int(start[1] + delta[1] * step))

            def arrived():
                x, y = d.position(window)
                moved = (x - before[0], y - before[1])
                close = all(abs(m - e) <= nudges[0] + 1 for m, e in zip(moved, delta))
                return moved if close else None

            return wait_until(arrived, f"the window moved by about {delta}")
        finally:
            d.release()

    def drag_without_move(self, start, delta):
        """Presses at `start`, moves by `delta` and releases, waiting for nothing."""
        d = self.desktop
        d.pointer(*start)
        d.press()
        for step in (0.25, 0.5, 0.75, 1.0):
            d.pointer(int(start[0] + delta[0] * step), int(start[1] + delta[1] * step))
        d.release()
