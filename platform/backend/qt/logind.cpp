#include "platform/backend/qt/logind.h"

#include <QByteArray>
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

QDBusMessage LogindRequest(unsigned flags) {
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
  return call;
}

}  // namespace qtbackend
