"""python-dbusmock template: Plasma's shutdown service, which the session bus
starts when it is first called, as on a real Plasma session."""

BUS_NAME = "org.kde.Shutdown"
MAIN_OBJ = "/Shutdown"
MAIN_IFACE = "org.kde.Shutdown"
SYSTEM_BUS = False


def load(mock, parameters):
    mock.AddMethods(MAIN_IFACE, [(m, "", "", "") for m in
                                 ("logout", "logoutAndReboot", "logoutAndShutdown")])
