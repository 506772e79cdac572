#include "platform/backend/qt/logind.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QString>

#include "platform/user32/user32.h"

namespace qtbackend {
namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");

// The session this program runs in; logind's "auto" finds it (or the
// user's display session) when the environment does not name it.
QString CallerSession() {
  QByteArray id = qgetenv("XDG_SESSION_ID");
  return id.isEmpty() ? QStringLiteral("auto") : QString::fromLocal8Bit(id);
}

}  // namespace

bool RequestSessionEnd(unsigned flags) {
  QDBusConnection bus = QDBusConnection::systemBus();
  // Without a bus a call would wait for ever.
  if (!bus.isConnected()) return false;
  QDBusConnectionInterface* daemon = bus.interface();
  if (daemon == nullptr || !daemon->isServiceRegistered(kService).value()) return false;

  QDBusMessage call;
  if (flags & EWX_REBOOT) {
    call = QDBusMessage::createMethodCall(kService, kPath, kManager, QStringLiteral("Reboot"));
    call << true;
  } else if (flags & EWX_SHUTDOWN) {
    call = QDBusMessage::createMethodCall(kService, kPath, kManager, QStringLiteral("PowerOff"));
    call << true;
  } else {
    call = QDBusMessage::createMethodCall(kService, kPath, kManager,
                                          QStringLiteral("TerminateSession"));
    call << CallerSession();
  }
  call.setInteractiveAuthorizationAllowed(true);
  // The reply is not awaited: the request only starts the session's end.
  return bus.send(call);
}

}  // namespace qtbackend
