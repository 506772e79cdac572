#include "platform/backend/qt/session_participant.h"

#include <QEvent>
#include <QGuiApplication>
#include <QSessionManager>

#include "platform/vcl/application.h"

namespace qtbackend {
namespace {

// Nothing is held that could be lost, so nothing to save and no reason to
// refuse; and no restart by session restore.
void Agree(QSessionManager& manager) {
  manager.setRestartHint(QSessionManager::RestartNever);
}

}  // namespace

TSessionParticipant::TSessionParticipant() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (app == nullptr) return;
  connect(app, &QGuiApplication::commitDataRequest, this, &Agree);
  connect(app, &QGuiApplication::saveStateRequest, this, &Agree);
  // The manager's "die" reaches the application as a Quit event; Qt's own
  // handling would only end an event loop of Qt's, which the layer does not
  // run, and would try to close the windows, which the forms decide.
  app->installEventFilter(this);
}

TSessionParticipant::~TSessionParticipant() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool TSessionParticipant::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Quit || watched != QCoreApplication::instance() ||
      vcl::Application == nullptr) {
    return false;
  }
  vcl::Application->Terminate();
  return true;
}

}  // namespace qtbackend
