"""A private X desktop for end-to-end tests of the real program.

Each Desktop has its own Xvfb screen, optionally the openbox window manager,
a private D-Bus daemon standing in for the system bus with a mock
systemd-logind on it, and on request a private session bus (else programs get
none): the program under test can never reach the machine's own session
manager. Every wait polls for the state it needs.
"""

import os
import shutil
import subprocess
import tempfile
import time

import dbus

SCREEN = (1024, 768)
TIMEOUT = float(os.environ.get("VANTOREL_E2E_TIMEOUT", "30"))

LOGIND = "org.freedesktop.login1"
LOGIND_PATH = "/org/freedesktop/login1"
MOCK_IFACE = "org.freedesktop.DBus.Mock"
# The interpreter that has dbusmock, whatever python3 comes first.
DBUSMOCK = ("/usr/bin/python3", "-m", "dbusmock")
SESSION_ID = "c7"
# What would lead a program to the machine's own desktop session (its buses,
# its session manager) or change how Qt runs.
MACHINE_SESSION = ("QT_", "WAYLAND_", "XDG_", "DBUS_", "SESSION_MANAGER", "ICEAUTHORITY")

BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>{kind}</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
{service_dirs}
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
"""


def wait_until(predicate, what, timeout=TIMEOUT, interval=0.05):
    """Polls `predicate` until it returns a true value, which is returned."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(interval)


def wait_for(probe, fits, what, timeout=TIMEOUT):
    """Polls `probe` until what it returns fits; returns that."""
    found = []

    def fitting():
        value = probe()
        if fits(value):
            found.append(value)
            return True
        return False

    wait_until(fitting, what, timeout)
    return found[0]


def connect(address):
    """A connection to the bus at `address`, or None while it does not answer."""
    try:
        return dbus.bus.BusConnection(address)
    except dbus.exceptions.DBusException:
        return None


def owner_pid(bus, name):
    """The process id of the connection that owns `name` on `bus`."""
    return int(bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus")
               .GetConnectionUnixProcessID(name, dbus_interface="org.freedesktop.DBus"))


def recorded(mock):
    """The calls a python-dbusmock object has had, as (method, [arguments])."""
    return [(str(method), list(args)) for _, method, args in mock.GetCalls()]


def built_program(variable, name):
    """The path of a program the build made, which `variable` names."""
    path = os.environ.get(variable)
    if not path or not os.access(path, os.X_OK):
        raise RuntimeError(f"{variable} must name the built {name} program")
    return path


def program_path():
    return built_program("VANTOREL_BIN", "vantorel")


class Desktop:
    def __init__(self, window_manager=True, screen=SCREEN, session_bus=False):
        self.window_manager = window_manager
        self.screen = screen
        self.session_bus = session_bus
        self.processes = []
        self.tmp = tempfile.mkdtemp(prefix="vantorel-e2e-")
        self.display = None
        self.bus_address = None
        self.bus = None
        self.session_address = None
        self.session = None

    # --- life cycle ---

    def start(self):
        try:
            self._start_x()
            if self.window_manager:
                self._start_window_manager()
            self.bus_address, self.bus = self._start_bus("system")
            self.start_logind(self.bus_address, self.bus)
            if self.session_bus:
                self.start_session_bus()
        except BaseException:
            self.stop()
            raise
        return self

    def stop(self):
        for proc in reversed(self.processes):
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        self.processes = []
        for bus in (self.bus, self.session):
            if bus is not None:
                bus.close()
        self.bus = self.session = None
        shutil.rmtree(self.tmp, ignore_errors=True)

    def end(self, proc):
        """Ends one of the desktop's processes before the desktop ends; fails
        where it does not end when asked (it is then killed with the rest)."""
        if proc.poll() is None:
            proc.terminate()
            proc.wait(timeout=TIMEOUT)
        self.processes.remove(proc)

    def _spawn(self, args, env=None, **kwargs):
        with open(os.path.join(self.tmp, os.path.basename(args[0]) + ".log"), "ab") as log:
            proc = subprocess.Popen(args, env=env or self.env(), stdin=subprocess.DEVNULL,
                                    stdout=log, stderr=log, **kwargs)
        self.processes.append(proc)
        return proc

    def _start_x(self):
        read_end, write_end = os.pipe()
        self._spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                     f"{self.screen[0]}x{self.screen[1]}x24", "-nolisten", "tcp", "-noreset"],
                    env=dict(os.environ), pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number

    def _start_window_manager(self):
        self._spawn(["openbox", "--sm-disable"])
        wait_until(lambda: "window id" in self.x(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]),
                   "the window manager")

    def _start_bus(self, kind, service_dirs=(), name=None):
        """A dbus-daemon of the test's own (`name` tells apart several of a
        kind); returns its address and a connection."""
        name = name or kind
        socket = os.path.join(self.tmp, f"{name}_bus_socket")
        config = os.path.join(self.tmp, f"{name}-bus.conf")
        dirs = "".join(f"  <servicedir>{d}</servicedir>\n" for d in service_dirs)
        with open(config, "w") as f:
            f.write(BUS_CONFIG.format(kind=kind, socket=socket, service_dirs=dirs))
        # Services it starts by activation see the test's display and buses.
        self._spawn(["dbus-daemon", "--config-file=" + config, "--nofork", "--nopidfile"],
                    env=self.env())
        wait_until(lambda: os.path.exists(socket), f"the private {name} bus")
        address = "unix:path=" + socket
        return address, wait_until(lambda: connect(address), f"a connection to the {name} bus")

    def start_session_bus(self, service_dirs=()):
        """A private session bus, with nothing to activate on it but what
        `service_dirs` offer; programs started afterwards are given it."""
        assert self.session_address is None, "one session bus a desktop"
        self.session_address, self.session = self._start_bus("session", service_dirs)
        return self.session

    def start_logind(self, address, bus):
        """A mock logind on the system bus at `address`, which knows the session."""
        self.start_service([*DBUSMOCK, "--system", "--template", "logind"], LOGIND, bus,
                           DBUS_SYSTEM_BUS_ADDRESS=address)
        self.mock(bus).AddSession(SESSION_ID, "seat0", dbus.UInt32(os.getuid()), "tester", True)

    def start_service(self, args, name, bus=None, **env):
        """Runs `args`, a service that takes `name` on the session bus (or on
        `bus`), and waits until it has; returns its process."""
        bus = bus or self.session
        proc = self._spawn(args, env=self.env(**env))

        def owned():
            if bus.name_has_owner(name):
                return True
            if proc.poll() is not None:
                raise AssertionError(f"{args[0]} ended with status {proc.returncode} "
                                     f"before it took {name}: {self.log(args[0])[-1500:]}")
            return False

        wait_until(owned, f"{name} on the bus")
        return proc

    def start_mock(self, name, path, iface):
        """A python-dbusmock object at `path` that owns `name` on the session
        bus; returns its process and its Mock interface."""
        proc = self.start_service([*DBUSMOCK, "--session", name, path, iface], name)
        return proc, dbus.Interface(self.session.get_object(name, path), MOCK_IFACE)

    # --- the environment the program sees ---

    def env(self, **extra):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(MACHINE_SESSION)}
        runtime = os.path.join(self.tmp, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env.update(DISPLAY=self.display or "", HOME=self.tmp, XDG_RUNTIME_DIR=runtime,
                   XDG_CONFIG_HOME=os.path.join(self.tmp, "config"),
                   DBUS_SESSION_BUS_ADDRESS=self.session_address or "disabled:")
        if self.bus_address:
            # Only ever the private bus: nothing here may end the machine's session.
            env.update(DBUS_SYSTEM_BUS_ADDRESS=self.bus_address, XDG_SESSION_ID=SESSION_ID)
        env.update(extra)
        return env

    def copy_in(self, source, name):
        """A copy of the file `source` as `name` in the desktop's folder; returns its path."""
        path = os.path.join(self.tmp, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        shutil.copyfile(source, path)
        return path

    def x(self, args, check=False):
        result = subprocess.run(args, env=self.env(), capture_output=True, text=True,
                                check=check, timeout=TIMEOUT)
        return result.stdout

    # --- the program ---

    def start_program(self, cwd=None, **env):
        assert self.bus_address is not None, "the private bus must run first"
        with open(os.path.join(self.tmp, "vantorel.log"), "ab") as log:
            proc = subprocess.Popen([program_path()], env=self.env(**env), cwd=cwd or self.tmp,
                                    stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        self.processes.append(proc)
        return proc

    def log(self, program):
        """What a program the desktop started has written so far (the logs
        are kept by the program's file name)."""
        try:
            with open(os.path.join(self.tmp, os.path.basename(program) + ".log"),
                      errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def program_log(self):
        return self.log("vantorel")

    # --- windows ---

    def windows_named(self, name):
        out = self.x(["xdotool", "search", "--onlyvisible", "--name", f"^{name}$"])
        return [int(w) for w in out.split()]

    def wait_window(self, name):
        """The first window named `name` once it is shown (viewable)."""
        return wait_until(lambda: (self.windows_named(name) or [None])[0], f"window {name!r}")

    def geometry(self, window):
        """(x, y, width, height, viewable) of a window, in root coordinates."""
        info = {}
        for line in self.x(["xwininfo", "-id", str(window)]).splitlines():
            key, _, value = line.strip().partition(":")
            info[key] = value.strip()
        if "Width" not in info:
            return None
        return (int(info["Absolute upper-left X"]), int(info["Absolute upper-left Y"]),
                int(info["Width"]), int(info["Height"]), info["Map State"] == "IsViewable")

    def position(self, window):
        g = self.geometry(window)
        return g and (g[0], g[1])

    def viewable(self, window):
        g = self.geometry(window)
        return bool(g and g[4])

    def focused(self):
        """The window with the keyboard focus."""
        out = self.x(["xdotool", "getwindowfocus"]).strip()
        return int(out) if out.isdigit() else None

    def focus(self, window):
        """Activates `window` and waits until it has the keyboard focus."""
        self.x(["xdotool", "windowactivate", "--sync", str(window)])
        wait_until(lambda: self.focused() == window, "the window focused")

    def wm_state(self, window):
        return self.x(["xprop", "-id", str(window), "_NET_WM_STATE"])

    def window_icons(self, window):
        """The images of a window's _NET_WM_ICON: a list of (side, rows of ARGB)."""
        out = self.x(["xprop", "-id", str(window), "-notype", "32c", "_NET_WM_ICON"])
        _, _, values = out.partition("=")
        numbers = [int(v) for v in values.replace(",", " ").split()]
        icons = []
        while len(numbers) >= 2:
            w, h = numbers[0], numbers[1]
            pixels = numbers[2:2 + w * h]
            icons.append((w, [pixels[y * w:(y + 1) * w] for y in range(h)]) if w == h
                         else (w, None))
            numbers = numbers[2 + w * h:]
        return icons

    def popups(self):
        """Mapped override-redirect windows (menus, tooltips) as (x, y, width, height)."""
        found = []
        for line in self.x(["xwininfo", "-root", "-children"]).splitlines():
            line = line.strip()
            if not line.startswith("0x"):
                continue
            info = self.x(["xwininfo", "-id", line.split()[0]])
            if "Override Redirect State: yes" in info and "IsViewable" in info:
                g = self.geometry(int(line.split()[0], 16))
                if g and g[2] > 1 and g[3] > 1:
                    found.append(g[:4])
        return found

    # --- input ---

    def pointer(self, x, y):
        # --sync waits for a motion, which never comes when the pointer is there.
        here = dict(line.split("=", 1) for line in
                    self.x(["xdotool", "getmouselocation", "--shell"]).split())
        if (here.get("X"), here.get("Y")) != (str(x), str(y)):
            self.x(["xdotool", "mousemove", "--sync", str(x), str(y)], check=True)

    def press(self, button=1):
        self.x(["xdotool", "mousedown", str(button)], check=True)

    def release(self, button=1):
        self.x(["xdotool", "mouseup", str(button)], check=True)

    def click(self, x, y, button=1):
        self.pointer(x, y)
        self.x(["xdotool", "click", str(button)], check=True)

    def key(self, *keys):
        self.x(["xdotool", "key", *keys], check=True)

    def type(self, text):
        self.x(["xdotool", "type", "--delay", "10", text], check=True)

    # --- pixels ---

    def screenshot(self):
        """The whole screen as a Picture."""
        data = subprocess.run(["/usr/bin/import", "-window", "root", "-depth", "8", "ppm:-"], env=self.env(),
                              capture_output=True, check=True, timeout=TIMEOUT).stdout
        return Picture.from_ppm(data)

    # --- the mock session manager ---

    def mock(self, bus=None):
        """The mock logind of the programs' system bus, or of `bus`."""
        return dbus.Interface((bus or self.bus).get_object(LOGIND, LOGIND_PATH), MOCK_IFACE)

    def calls(self, method, bus=None):
        return [[a for a in args] for _, args in self.mock(bus).GetMethodCalls(method)]

    def all_calls(self):
        return [method for method, _ in recorded(self.mock())]


class Picture:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    @classmethod
    def from_ppm(cls, data):
        fields, pos = [], 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos)
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        assert fields[0] == b"P6" and fields[3] == b"255", fields[:4]
        width, height = int(fields[1]), int(fields[2])
        return cls(width, height, data[pos + 1:pos + 1 + width * height * 3])

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def region(self, x, y, w, h):
        return [[self.pixel(x + i, y + j) for i in range(w)] for j in range(h)]
