"""What the shutdown bar asks each desktop's session manager, each a
python-dbusmock object on a private session bus with the methods of the real
one: exactly the call that asks every program first and shows no dialog of
the manager's own, and nothing of logind. Plasma's shutdown service is
started by the bus when called, as on Plasma, while ksmserver runs. Without
a manager logind is asked, and a refusal or an answer that never comes
leaves the program at work."""

import os
import signal
import unittest

import dbus

from desktop import DBUSMOCK, LOGIND, MOCK_IFACE, SESSION_ID, owner_pid, recorded, wait_until
from program_test import ANIMATE, LOGOFF, REBOOT, REQUESTS, SHUTDOWN, X, ProgramTest
from test_animation import horse

HERE = os.path.dirname(os.path.abspath(__file__))
BUTTONS = (LOGOFF, REBOOT, SHUTDOWN)

GNOME = ("org.gnome.SessionManager", "/org/gnome/SessionManager", "org.gnome.SessionManager")
# (name, in-signature) of each manager's methods, as its own introspection
# gives them.
GNOME_METHODS = [("Logout", "u"), ("Reboot", ""), ("Shutdown", ""), ("CanShutdown", ""),
                 ("IsInhibited", "u")]
MATE_METHODS = [("Logout", "u"), ("Shutdown", ""), ("RequestShutdown", ""),
                ("RequestReboot", ""), ("CanShutdown", ""), ("IsInhibited", "u")]
XFCE = ("org.xfce.SessionManager", "/org/xfce/SessionManager", "org.xfce.Session.Manager")
XFCE_METHODS = [("Logout", "bb"), ("Restart", "b"), ("Shutdown", "b"), ("CanRestart", ""),
                ("CanShutdown", "")]
LXQT = ("org.lxqt.session", "/LXQtSession", "org.lxqt.session")
LXQT_METHODS = [("logout", ""), ("reboot", ""), ("powerOff", ""), ("canLogout", "")]
KSMSERVER = ("org.kde.ksmserver", "/KSMServer", "org.kde.KSMServerInterface")
SHUTDOWN_SERVICE = "org.kde.Shutdown"
LOGIND_MANAGER = LOGIND + ".Manager"

SERVICE_FILE = """[D-BUS Service]
Name={name}
Exec={dbusmock} --session --template {template}
"""


class SessionManagersTest(ProgramTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        d = cls.desktop
        services = os.path.join(d.tmp, "services")
        os.makedirs(services)
        with open(os.path.join(services, SHUTDOWN_SERVICE + ".service"), "w") as f:
            f.write(SERVICE_FILE.format(name=SHUTDOWN_SERVICE, dbusmock=" ".join(DBUSMOCK),
                                        template=os.path.join(HERE, "plasma_shutdown_mock.py")))
        d.start_session_bus([services])

    # --- the mock managers ---

    def start_manager(self, name, path, iface, methods=()):
        """A mock owning `name` for this test; returns its Mock interface."""
        proc, mock = self.desktop.start_mock(name, path, iface)
        self.addCleanup(self.stop_owner, name, proc)
        mock.AddMethods(iface, [(m, signature, "", "") for m, signature in methods])
        return mock

    def stop_owner(self, name, proc=None):
        d = self.desktop
        if proc is None:
            if not d.session.name_has_owner(name):
                return
            os.kill(owner_pid(d.session, name), signal.SIGTERM)
        else:
            d.end(proc)
        wait_until(lambda: not d.session.name_has_owner(name), f"{name} gone")

    # --- the bar ---

    def press_each(self, calls):
        """Presses LogOff, Reboot and Shutdown, each once `calls()` has grown;
        returns what it holds then."""
        d = self.desktop
        for count, button in enumerate(BUTTONS, start=1):
            bar = self.open_bar()
            d.click(*self.bar_point(bar, button))
            wait_until(lambda: len(calls()) >= count, f"request {count}")
            if button != LOGOFF:
                self.assertTrue(d.viewable(bar), "the bar stays up")
                d.click(*self.bar_point(bar, X))
            wait_until(lambda: not d.viewable(bar), "the bar hidden")
        self.assertProgramRunning()
        return calls()

    def assertManagerAsked(self, mock, expected):
        def calls():
            return [call for call in recorded(mock)
                    if call[0] not in ("CanShutdown", "CanRestart", "IsInhibited", "canLogout")]

        self.assertEqual(self.press_each(calls), expected)
        self.assertEqual(self.logind_requests(), {})

    # --- the tests ---

    def test_gnome_logs_out_without_confirmation_and_reboots_and_shuts_down(self):
        # Logout mode 1: no confirmation; inhibitors still respected.
        mock = self.start_manager(*GNOME, GNOME_METHODS)
        self.assertManagerAsked(mock, [("Logout", [1]), ("Reboot", []), ("Shutdown", [])])

    def test_mate_and_cinnamon_are_asked_through_their_request_methods(self):
        # Their Shutdown shows a dialog of its own; MATE has no Reboot.
        mock = self.start_manager(*GNOME, MATE_METHODS)
        self.assertManagerAsked(mock, [("Logout", [1]), ("RequestReboot", []),
                                       ("RequestShutdown", [])])

    def test_xfce_lets_the_programs_save(self):
        mock = self.start_manager(*XFCE, XFCE_METHODS)
        self.assertManagerAsked(mock, [("Logout", [False, True]), ("Restart", [True]),
                                       ("Shutdown", [True])])

    def test_lxqt(self):
        mock = self.start_manager(*LXQT, LXQT_METHODS)
        self.assertManagerAsked(mock, [("logout", []), ("reboot", []), ("powerOff", [])])

    def test_plasma_through_its_shutdown_service_started_on_demand(self):
        d = self.desktop
        self.start_manager(*KSMSERVER)
        self.addCleanup(self.stop_owner, SHUTDOWN_SERVICE)
        self.assertFalse(d.session.name_has_owner(SHUTDOWN_SERVICE))

        def calls():
            if not d.session.name_has_owner(SHUTDOWN_SERVICE):
                return []
            return recorded(dbus.Interface(d.session.get_object(SHUTDOWN_SERVICE, "/Shutdown"),
                                           MOCK_IFACE))

        self.assertEqual(self.press_each(calls), [("logout", []), ("logoutAndReboot", []),
                                                  ("logoutAndShutdown", [])])
        self.assertEqual(self.logind_requests(), {})

    def test_without_a_manager_logind_is_asked(self):
        def calls():
            return [call for call in recorded(self.desktop.mock()) if call[0] in REQUESTS]

        # Interactive: polkit may ask the user.
        self.assertEqual(self.press_each(calls), [("TerminateSession", [SESSION_ID]),
                                                  ("Reboot", [True]), ("PowerOff", [True])])


class RefusedShutdownTest(ProgramTest):
    """Without a manager, logind refuses the shutdown or never answers."""
    session_bus = True

    def test_refused_or_unanswered_shutdown_leaves_the_program_at_work(self):
        d = self.desktop
        self.open_file(horse(d))
        self.choose(ANIMATE)
        mock = d.mock()
        # The template's own PowerOff back afterwards.
        self.addCleanup(mock.AddMethod, LOGIND_MANAGER, "PowerOff", "b", "", "")
        pid = owner_pid(d.bus, LOGIND)
        for answer in ("error", "none"):
            with self.subTest(answer=answer):
                mock.ClearCalls()
                if answer == "error":
                    mock.AddMethod(LOGIND_MANAGER, "PowerOff", "b", "",
                                   "raise dbus.exceptions.DBusException('Access denied', "
                                   "name='org.freedesktop.DBus.Error.AccessDenied')")
                else:
                    mock.AddMethod(LOGIND_MANAGER, "PowerOff", "b", "", "")
                    os.kill(pid, signal.SIGSTOP)
                try:
                    bar = self.open_bar()
                    d.click(*self.bar_point(bar, SHUTDOWN))
                    if answer == "error":
                        wait_until(lambda: d.calls("PowerOff"), "the refused request")
                    # The loop goes on: the animation plays, the bar stays up
                    # and closes, the menu opens.
                    shown = self.control()
                    wait_until(lambda: self.control() != shown, "the next frame")
                    self.assertTrue(d.viewable(bar))
                    self.close_bar(bar)
                    self.open_menu()
                    self.close_menu()
                finally:
                    os.kill(pid, signal.SIGCONT)
                self.assertEqual(wait_until(lambda: d.calls("PowerOff"), "the request"), [[True]])
                self.assertProgramRunning()


if __name__ == "__main__":
    unittest.main()
