"""Shared base of the end-to-end tests: one private desktop per test class,
a fresh program for each test."""

import unittest

from desktop import SCREEN, Desktop, wait_until

TEAL = (0, 128, 128)  # the classic desktop colour, clBackground here
GIF_WINDOW = "Form2"
BAR = "Shutdown"
DIALOG = "OPEN A GIF FILE"
# Centres of the bar's buttons, in the bar's client coordinates.
X, LOGOFF, REBOOT, SHUTDOWN = (24, 25), (69, 25), (136, 25), (214, 25)
BUTTON = (33, 45, 28, 22)  # in the GIF window at scale 1: x, y, width, height
# The GIF control's size at scale 1, and its rows above the button (which
# lies over the rest).
CONTROL, ABOVE_BUTTON = (103, 70), 44
# The menu's items, top down.
ANIMATE, STOP, SHUTDOWN_MENU, OPEN, CLOSE = range(5)
# What the program may ask logind.
REQUESTS = ("TerminateSession", "Reboot", "PowerOff")


def needs(packages):
    """Skips a suite, saying so in one line, where something it needs is not
    installed: `packages` maps each package to whether it is there."""
    missing = [name for name, present in packages.items() if not present]
    return unittest.skipIf(missing, missing and
                           f"{missing[0]} is not installed (./scripts/install-deps test)")


def menu_rows(picture, rect):
    """Splits a menu's picture into text bands and separator lines, top down:
    a list of ("text" | "separator", first row, last row)."""
    x, y, w, h = rect
    rows = picture.region(x + 4, y + 3, w - 8, h - 6)  # the frame left out
    counts = {}
    for row in rows:
        for p in row:
            counts[p] = counts.get(p, 0) + 1
    background = max(counts, key=counts.get)
    kinds = []
    for row in rows:
        others = [p for p in row if p != background]
        if len(others) > 0.8 * len(row) and len(set(others)) <= 2:
            kinds.append("separator")
        elif any(sum(p) < 3 * 110 for p in others):
            kinds.append("text")
        else:
            kinds.append(None)
    bands = []
    for i, kind in enumerate(kinds):
        # An access letter's underline belongs to its text.
        gap = 3 if kind == "text" else 1
        if kind and bands and bands[-1][0] == kind and i - bands[-1][2] <= gap:
            bands[-1] = (kind, bands[-1][1], i)
        elif kind:
            bands.append((kind, i, i))
    return [(kind, first + 3, last + 3) for kind, first, last in bands]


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

    def assertProgramEnds(self):
        """The program ends, with status 0, having asked logind nothing."""
        wait_until(lambda: self.program.poll() is not None, "the program's end")
        self.assertEqual(self.program.returncode, 0, self.desktop.program_log())
        self.assertEqual(self.desktop.all_calls(), [])

    # --- the GIF window ---

    def gif_place(self):
        """Where the GIF window comes, bottom left; None where the window
        manager places it."""
        return (0, self.screen[1] - 101 * self.scale)

    def wait_gif_window(self):
        """Waits for the GIF window shown, at its place if it has one; returns it."""
        d = self.desktop
        gif = d.wait_window(GIF_WINDOW)
        place = self.gif_place()
        if place is not None:
            wait_until(lambda: d.position(gif) == place, f"the GIF window at {place}")
        return gif

    def gif_point(self, x, y):
        """A point of the GIF window, in root coordinates."""
        left, top = self.desktop.position(self.gif)
        return left + x, top + y

    def button_rect(self):
        """The GIF window's button, (x, y, width, height) in root coordinates."""
        x, y, w, h = (v * self.scale for v in BUTTON)
        return (*self.gif_point(x, y), w, h)

    def button_centre(self):
        x, y, w, h = self.button_rect()
        return x + w // 2, y + h // 2

    def control(self, rows=ABOVE_BUTTON):
        """The GIF control's pixels in its top `rows`, row by row."""
        left, top = self.desktop.position(self.gif)
        return self.desktop.screenshot().region(left, top, CONTROL[0], rows)

    def shows_picture(self):
        """Whether the control shows a picture: most of a row not the desktop's."""
        return sum(p != TEAL for p in self.control()[20]) > 80

    # --- the menu and the open dialog ---

    def menus(self):
        """The popups tall enough to be the menu: a tooltip may be up too."""
        return [p for p in self.desktop.popups() if p[3] > 60]

    def open_menu(self):
        """Right-clicks the button; returns the menu's rectangle."""
        self.desktop.click(*self.button_centre(), button=3)
        return wait_until(self.menus, "the popup menu")[0]

    def close_menu(self):
        self.desktop.key("Escape")
        wait_until(lambda: not self.menus(), "the menu closed")

    def click_row(self, menu, row):
        """Clicks the middle of one of the menu's rows (from menu_rows)."""
        _, first, last = row
        self.desktop.click(menu[0] + menu[2] // 2, menu[1] + (first + last) // 2)

    def choose(self, item):
        """Clicks the menu's `item`, found among its rows of text."""
        menu = self.open_menu()
        texts = [b for b in menu_rows(self.desktop.screenshot(), menu) if b[0] == "text"]
        self.click_row(menu, texts[item])
        wait_until(lambda: not self.menus(), "the menu closed")

    def open_dialog(self):
        """Chooses Open; returns the open dialog."""
        self.choose(OPEN)
        return self.desktop.wait_window(DIALOG)

    def choose_file(self, path):
        """Types `path` into the open dialog and waits until it has closed."""
        d = self.desktop
        d.type(path)
        d.key("Return")
        wait_until(lambda: not d.windows_named(DIALOG), "the dialog closed")

    def open_file(self, path):
        self.open_dialog()
        self.choose_file(path)

    # --- the shutdown bar ---

    def bar_point(self, bar, point):
        """A point of the shutdown bar, in root coordinates."""
        left, top = self.desktop.position(bar)
        return left + point[0], top + point[1]

    def open_bar(self):
        self.desktop.click(*self.button_centre())
        return self.desktop.wait_window(BAR)

    def close_bar(self, bar):
        self.desktop.click(*self.bar_point(bar, X))
        wait_until(lambda: not self.desktop.viewable(bar), "the bar closed by X")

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
