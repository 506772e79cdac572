"""Ending a real Xfce session from the shutdown bar: xfce4-session runs on a
private session bus and starts the program from an autostart entry, beside
two programs of the session that take part in its management (xsmp_client):
one holds unsaved work and cancels the log-off, the other agrees. LogOff asks
the session manager, never logind; the log-off that is cancelled leaves
everything running, the one that goes through ends the session and the
program with it, with status 0; so does Reboot, with the bar still shown,
and then the manager asks logind (its own) to reboot. Skipped, saying why,
where xfce4-session is not installed."""

import os
import shutil
import signal
import unittest

import dbus

from desktop import Desktop, built_program, program_path, wait_until
from program_test import LOGOFF, REBOOT, ProgramTest, needs

XFSM = "org.xfce.SessionManager"
XFSM_PATH = "/org/xfce/SessionManager"
XFSM_IFACE = "org.xfce.Session.Manager"
XFSM_IDLE = 1  # GetState: running, no end of the session under way
XFCONF_SERVICE = "/usr/share/dbus-1/services/org.xfce.Xfconf.service"

# The session's settings: openbox as its window manager, nothing else, and
# nothing saved at its end.
CHANNEL = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-session" version="1.0">
  <property name="general" type="empty">
    <property name="FailsafeSessionName" type="string" value="Failsafe"/>
    <property name="SaveOnExit" type="bool" value="false"/>
  </property>
  <property name="startup" type="empty">
    <property name="ssh-agent" type="empty">
      <property name="enabled" type="bool" value="false"/>
    </property>
    <property name="gpg-agent" type="empty">
      <property name="enabled" type="bool" value="false"/>
    </property>
  </property>
  <property name="sessions" type="empty">
    <property name="Failsafe" type="empty">
      <property name="IsFailsafe" type="bool" value="true"/>
      <property name="Count" type="int" value="1"/>
      <property name="Client0_Command" type="array">
        <value type="string" value="openbox"/>
      </property>
      <property name="Client0_Priority" type="int" value="15"/>
      <property name="Client0_PerScreen" type="bool" value="false"/>
    </property>
  </property>
</channel>
"""

AUTOSTART = """[Desktop Entry]
Type=Application
Name={name}
Exec={command}
"""


@needs({"xfce4-session": shutil.which("xfce4-session"),
        "xfconf": os.path.exists(XFCONF_SERVICE)})
class XfceSession(ProgramTest):
    """Each test its own session, which the test may end; `clients` are the
    xsmp_client modes it starts."""
    clients = ()

    @classmethod
    def setUpClass(cls):
        pass

    def setUp(self):
        self.desktop = d = Desktop(window_manager=False)
        self.addCleanup(d.stop)
        d.start()
        services = os.path.join(d.tmp, "services")
        os.makedirs(services)
        with open(XFCONF_SERVICE) as src, open(os.path.join(services, "xfconf.service"), "w") as f:
            f.write(src.read())
        d.start_session_bus([services])

        config = os.path.join(d.tmp, "config")
        channels = os.path.join(config, "xfce4", "xfconf", "xfce-perchannel-xml")
        os.makedirs(channels)
        with open(os.path.join(channels, "xfce4-session.xml"), "w") as f:
            f.write(CHANNEL)
        self.logs = {}
        self.autostart("vantorel", self.wrapper())
        client = built_program("XSMP_CLIENT", "xsmp_client")
        for mode in self.clients:
            self.logs[mode] = os.path.join(d.tmp, f"xsmp-{mode}.log")
            self.autostart(f"xsmp-{mode}", f"{client} {mode} {self.logs[mode]}")
        # No settings daemon or other desktop-wide autostart entry.
        empty = os.path.join(d.tmp, "xdg")
        os.makedirs(empty)
        # The session's own logind, which the manager may ask; the program
        # is given the desktop's (wrapper()), so what that sees is the program's.
        address, self.manager_bus = d._start_bus("system", name="manager-system")
        d.start_logind(address, self.manager_bus)
        self.session = d._spawn(["xfce4-session"], env=d.env(XDG_CONFIG_DIRS=empty,
                                                              DBUS_SYSTEM_BUS_ADDRESS=address))

        self.gif = self.wait_gif_window()
        for mode in self.logs:
            wait_until(lambda: self.log(mode), f"the {mode} client started")
        self.manager = dbus.Interface(d.session.get_object(XFSM, XFSM_PATH), XFSM_IFACE)

    def autostart(self, name, command):
        folder = os.path.join(self.desktop.tmp, "config", "autostart")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name + ".desktop"), "w") as f:
            f.write(AUTOSTART.format(name=name, command=command))

    def wrapper(self):
        """A script that runs the program and keeps its exit status."""
        d = self.desktop
        self.status = os.path.join(d.tmp, "vantorel.status")
        script = os.path.join(d.tmp, "run-vantorel")
        with open(script, "w") as f:
            f.write(f"#!/bin/sh\nexport DBUS_SYSTEM_BUS_ADDRESS='{d.bus_address}'\n"
                    f"'{program_path()}' >>'{d.tmp}/vantorel.log' 2>&1\n"
                    f"echo $? >'{self.status}'\n")
        os.chmod(script, 0o755)
        return script

    def log(self, mode):
        try:
            with open(self.logs[mode]) as f:
                return f.read().split("\n")[:-1]
        except FileNotFoundError:
            return []

    def exit_status(self):
        try:
            with open(self.status) as f:
                return f.read().strip() or None
        except FileNotFoundError:
            return None

    def log_off(self):
        d = self.desktop
        bar = self.open_bar()
        d.click(*self.bar_point(bar, LOGOFF))
        wait_until(lambda: not d.viewable(bar), "the bar hidden after LogOff")


class LogOffTest(XfceSession):
    clients = ("refuse", "agree")

    def test_asks_every_program_and_one_can_cancel_it(self):
        d = self.desktop
        self.log_off()
        wait_until(lambda: "refused" in self.log("refuse"), "the unsaved work's refusal")
        wait_until(lambda: self.manager.GetState() == XFSM_IDLE, "the log-off cancelled")
        self.assertIsNone(self.session.poll(), "the session goes on")
        self.assertIsNone(self.exit_status(), d.program_log())
        pid = int(self.log("refuse")[0].split()[1])
        self.assertTrue(alive(pid), "the unsaved work still open")
        self.assertNotIn("quit", self.log("agree"))
        self.assertEqual(self.logind_requests(), {})
        # Still at work: the bar opens again.
        self.close_bar(self.open_bar())

        # The work saved and its program closed, the next log-off goes through.
        os.kill(pid, signal.SIGTERM)
        wait_until(lambda: not alive(pid), "the refusing client gone")
        self.log_off()
        self.assertEqual(wait_until(self.exit_status, "the program's end"), "0")
        self.assertEqual(wait_until(lambda: self.session.poll() is not None and
                                    [self.session.returncode], "the session's end"), [0])
        self.assertIn("quit", self.log("agree"))
        self.assertEqual(self.logind_requests(), {})


class RebootTest(XfceSession):
    clients = ("agree",)

    def test_ends_the_session_and_the_program_with_its_bar_shown(self):
        d = self.desktop
        bar = self.open_bar()
        d.click(*self.bar_point(bar, REBOOT))
        self.assertEqual(wait_until(self.exit_status, "the program's end"), "0")
        wait_until(lambda: self.session.poll() is not None, "the session's end")
        self.assertIn("quit", self.log("agree"))
        self.assertEqual(self.logind_requests(), {})
        # The manager reboots through its own logind once all have agreed.
        self.assertEqual(d.calls("Reboot", self.manager_bus), [[True]])


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split(") ")[-1][0] != "Z"
    except FileNotFoundError:
        return False


if __name__ == "__main__":
    unittest.main()
