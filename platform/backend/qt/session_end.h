// Asking the desktop to end the session: its session manager where one runs
// on the session bus, which asks every program first and lets a program or
// the user cancel; else systemd-logind.
#pragma once

#include <functional>
#include <memory>

#include "platform/backend/qt/session_manager.h"

class QDBusMessage;
class QDBusPendingCall;
class QObject;

namespace qtbackend {

class TSessionEnd {
 public:
  TSessionEnd();
  ~TSessionEnd();
  TSessionEnd(const TSessionEnd&) = delete;
  TSessionEnd& operator=(const TSessionEnd&) = delete;

  // Starts the request (ExitWindowsEx flags) and returns at once: every step
  // is an asynchronous call, and its answer, which may come only when the
  // session ends or the end is cancelled, is no failure when it is an error
  // or never comes, and is not reported. False only when no bus answers.
  bool Request(unsigned flags);

 private:
  void Ask(TSessionManager manager, unsigned flags);
  bool AskLogind(unsigned flags);
  // Runs `next` with the reply (or the error) once it is in; null: dropped.
  void Then(const QDBusPendingCall& call, std::function<void(const QDBusMessage&)> next);

  std::unique_ptr<QObject> pending_;  // owns the calls' watchers
};

}  // namespace qtbackend
