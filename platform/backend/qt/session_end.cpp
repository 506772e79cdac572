/*
 * Sends the request to end the session over D-Bus as a chain of asynchronous calls, each started
 * from the reply to the one before. Request lists the names on the session bus,
 * ChooseSessionManager picks a manager from them, and a Gnome result costs one more call, an
 * introspection, before Ask sends the final message. With no session bus or no known manager, the
 * request goes to logind on the system bus. Whichever step is outstanding hangs on pending_ and is
 * dropped with it.
 */
#include "platform/backend/qt/session_end.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QObject>
#include <QStringList>
#include <string>
#include <vector>

#include "platform/backend/qt/logind.h"

namespace qtbackend {
namespace {

QString ToQString(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Merges lambdas into one visitor for std::visit, which needs an overload for each alternative of
// TCallArgument. C++20 deduces Ts from the braces, so there is no deduction guide.
template <class... Ts>
struct TOverloaded : Ts... {
  using Ts::operator()...;
};

QDBusMessage ToMessage(const TEndCall& call) {
  QDBusMessage message =
      QDBusMessage::createMethodCall(ToQString(call.service), ToQString(call.path),
                                     ToQString(call.interface), ToQString(call.method));
  // Empty slots add nothing, so the signature follows the filled ones: {uint32 1, empty} goes out
  // as "u", {false, true} as "bb".
  for (const TCallArgument& argument : call.arguments) {
    std::visit(TOverloaded{[](std::monostate) {}, [&](bool b) { message << b; },
                           [&](std::uint32_t u) { message << u; }},
               argument);
  }
  return message;
}

QDBusMessage BusCall(const QString& method) {
  return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                        QStringLiteral("/org/freedesktop/DBus"),
                                        QStringLiteral("org.freedesktop.DBus"), method);
}

// The first argument of a reply; empty for an error or no reply.
QVariant FirstArgument(const QDBusMessage& reply) {
  // The empty QVariant turns into an empty list or string. A failed ListNames therefore ends at
  // logind, and a failed Introspect leaves the choice at Gnome.
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
  return reply.arguments().first();
}

}  // namespace

TSessionEnd::TSessionEnd() : pending_(std::make_unique<QObject>()) {}

// Defaulted here because the header only forward-declares QObject, and unique_ptr needs the
// complete type to delete it.
TSessionEnd::~TSessionEnd() = default;

bool TSessionEnd::Request(unsigned flags) {
  QDBusConnection session = QDBusConnection::sessionBus();
  if (!session.isConnected()) return AskLogind(flags);
  // Which managers run: the names with an owner. A manager started on
  // demand has none until called, and is known by another that runs.
  Then(session.asyncCall(BusCall(QStringLiteral("ListNames"))),
       [this, flags](const QDBusMessage& reply) {
         std::vector<std::string> owned;
         for (const QString& name : FirstArgument(reply).toStringList()) {
           owned.push_back(name.toStdString());
         }
         const std::string desktop = qgetenv("XDG_CURRENT_DESKTOP").toStdString();
         TSessionManager manager = ChooseSessionManager(owned, desktop);
         if (manager != TSessionManager::Gnome) {
           Ask(manager, flags);
           return;
         }
         QDBusMessage introspect = QDBusMessage::createMethodCall(
             ToQString(kGnomeService), ToQString(kGnomePath),
             QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
         Then(QDBusConnection::sessionBus().asyncCall(introspect),
              [this, flags](const QDBusMessage& xml) {
                Ask(GnomeOrMate(FirstArgument(xml).toString().toStdString()), flags);
              });
       });
  // The outcome is still unknown here, so a later failure to reach logind cannot change this
  // result.
  return true;
}

void TSessionEnd::Ask(TSessionManager manager, unsigned flags) {
  if (manager == TSessionManager::None) {
    AskLogind(flags);
    return;
  }
  Then(QDBusConnection::sessionBus().asyncCall(ToMessage(EndCall(manager, flags))), nullptr);
}

bool TSessionEnd::AskLogind(unsigned flags) {
  QDBusConnection system = QDBusConnection::systemBus();
  // Without a bus there is no one to ask.
  if (!system.isConnected()) return false;
  Then(system.asyncCall(LogindRequest(flags)), nullptr);
  return true;
}

void TSessionEnd::Then(const QDBusPendingCall& call,
                       std::function<void(const QDBusMessage&)> next) {
  // Owned by pending_, so nothing runs once the backend is gone.
  auto* watcher = new QDBusPendingCallWatcher(call, pending_.get());
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, pending_.get(),
                   [next = std::move(next)](QDBusPendingCallWatcher* done) {
                     // The watcher is the sender of this signal, so its deletion waits for the
                     // event loop; its reply can still be read on the next line.
                     done->deleteLater();
                     if (next) next(done->reply());
                   });
}

}  // namespace qtbackend
