"""The open dialog where the desktop offers its own through the XDG desktop
portal: the program asks a mock portal on a private session bus (Qt's portal
platform theme chosen through Qt's own setting), with the title and a filter
that gives the pattern in both cases, and opens the file the portal answers
with, a lower-case foo.gif. Skipped, saying why, where Qt's portal theme is
not installed."""

import glob
import unittest

import dbus

from desktop import MOCK_IFACE, wait_until
from program_test import DIALOG, ProgramTest, needs
from test_open_dialog import foo_gif

PORTAL = "org.freedesktop.portal.Desktop"
PORTAL_PATH = "/org/freedesktop/portal/desktop"
CHOOSER = "org.freedesktop.portal.FileChooser"
REQUEST = "org.freedesktop.portal.Request"
REQUEST_PATH = PORTAL_PATH + "/request/1_1/vantorel"


@needs({"qt6-xdgdesktopportal-platformtheme":
        glob.glob("/usr/lib/*/qt6/plugins/platformthemes/libqxdgdesktopportal.so")})
class PortalDialogTest(ProgramTest):
    session_bus = True

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        _, portal = cls.desktop.start_mock(PORTAL, PORTAL_PATH, CHOOSER)
        portal.AddProperty(CHOOSER, "version", dbus.UInt32(3))
        portal.AddMethod(CHOOSER, "OpenFile", "ssa{sv}", "o",
                         f"ret = dbus.ObjectPath('{REQUEST_PATH}')")
        portal.AddObject(REQUEST_PATH, REQUEST, {}, [])

    @classmethod
    def portal(cls, path=PORTAL_PATH):
        return dbus.Interface(cls.desktop.session.get_object(PORTAL, path), MOCK_IFACE)

    def setUp(self):
        self.portal().ClearCalls()
        self.chosen = foo_gif(self.desktop)
        super().setUp()

    def program_env(self):
        return {"QT_QPA_PLATFORMTHEME": "xdgdesktopportal"}

    def test_asks_the_portal_with_both_cases_and_opens_its_answer(self):
        d = self.desktop
        self.open_menu()
        d.key("o")  # "&Open"
        calls = wait_until(lambda: self.portal().GetMethodCalls("OpenFile"),
                           "the portal asked for a file")
        _, (parent, title, options) = calls[0]
        self.assertEqual(str(title), DIALOG)
        self.assertFalse(bool(options.get("multiple", False)))
        self.assertFalse(bool(options.get("directory", False)))
        filters = [(str(name), sorted(str(p) for _, p in patterns))
                   for name, patterns in options["filters"]]
        self.assertEqual(len(filters), 1, filters)
        self.assertTrue(filters[0][0].startswith("Gif Files"), filters)
        self.assertEqual(filters[0][1], ["*.GIF", "*.gif"])
        self.assertEqual(d.windows_named(DIALOG), [], "no dialog of Qt's own")

        # The answer comes once the program listens for it: sent again until
        # the picture shows.
        request = self.portal(REQUEST_PATH)
        uri = "file://" + self.chosen

        def answered():
            request.EmitSignal(REQUEST, "Response", "ua{sv}",
                               (dbus.UInt32(0),
                                dbus.Dictionary({"uris": dbus.Array([uri], signature="s")},
                                                signature="sv")))
            return self.shows_picture()

        wait_until(answered, "the portal's answer opened", interval=0.2)
        self.assertProgramRunning()


if __name__ == "__main__":
    unittest.main()
