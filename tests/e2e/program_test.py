"""Shared base of the end-to-end tests: one private desktop per test class,
a fresh program for each test."""

import unittest

from desktop import SCREEN, Desktop, wait_until

TEAL = (0, 128, 128)  # the classic desktop colour, clBackground here
GIF_WINDOW = "Form2"
BAR = "Shutdown"
# What the program may ask logind.
REQUESTS = ("TerminateSession", "Reboot", "PowerOff")


class ProgramTest(unittest.TestCase):
    window_manager = True
    session_bus = False  # else the program has no session bus

    @classmethod
    def setUpClass(cls):
        # Stopped also when a subclass's own setup fails after this.
        cls.desktop = cls.new_desktop()
        cls.addClassCleanup(cls.desktop.stop)
        cls.desktop.start()

    @classmethod
    def new_desktop(cls):
        return Desktop(window_manager=cls.window_manager, session_bus=cls.session_bus)

    def setUp(self):
        self.desktop.mock().ClearCalls()
        # Away from where the windows come, so no tooltip covers them.
        self.desktop.pointer(SCREEN[0] // 2, 100)
        self.program = self.desktop.start_program(**self.program_env())
        self.addCleanup(self._end_program)
        self.gif = self.desktop.wait_window(GIF_WINDOW)
        wait_until(lambda: self.desktop.position(self.gif) == (0, SCREEN[1] - 101),
                   "the GIF window in its place")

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
