// The backend for a real desktop, on Qt Widgets: frameless windows that
// present the forms' surfaces, native push buttons, popup menus, the open
// dialog, error boxes, window moves, and the end of the session as the
// desktop ends it (session_end.h, session_participant.h).
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/backend.h"
#include "platform/vcl/forms.h"

class QApplication;
class QTimer;
class QWidget;

namespace qtbackend {

class TQtWindow;
class TSessionEnd;
class TSessionParticipant;

// Chooses the Qt platform before the Qt application exists: on a Wayland
// session the program goes through XWayland (a Wayland client can neither
// place itself nor leave the taskbar) unless the user chose a platform.
struct TDisplayChoice {
  std::string error;   // one line saying why no display can be used, or ""
  std::string notice;  // one line on what the chosen platform cannot do, or ""
};
TDisplayChoice PrepareDisplay();

class TQtBackend : public vcl::TBackend {
 public:
  // Makes the Qt application (unless one exists); the command line is not read.
  TQtBackend();
  ~TQtBackend() override;

  std::uint64_t NowMs() override;
  void PumpEvents() override;
  void WaitForEvents(std::optional<std::uint64_t> untilMs) override;
  vcl::TSize ScreenSize() override;
  std::unique_ptr<vcl::TNativeWindow> CreateWindow(vcl::TCustomForm& form) override;
  std::unique_ptr<vcl::TNativeControl> CreateControl(vcl::TWinControl& control) override;
  vcl::TMenuItem* TrackPopupMenu(vcl::TPopupMenu& menu, POINT screen) override;
  bool ExecuteOpenDialog(vcl::TOpenDialog& dialog) override;
  void ShowErrorBox(const std::string& caption, const std::string& text) override;
  void HideApplicationWindow() override;
  void StartWindowMove(vcl::TCustomForm& form, POINT screen) override;
  bool ExitWindows(unsigned flags) override;

  // The picture the desktop shows for every window of the program.
  void SetApplicationIcon(const vcl::TIcon& icon);

  // --- used by the backend's windows ---
  // Keeps a top-level widget off the taskbar when the application's window
  // is hidden; call before each show.
  void PrepareTopLevel(QWidget& widget);
  // `closed` (a form, a dialog) has just been hidden: the window that was
  // active before it opened takes the activation back, as the platform gives
  // it back to the owner, unless the user has since gone to another of the
  // program's windows. The window manager would give it to no window.
  void ReturnActivation(QWidget* to, const QWidget& closed);
  void AddWindow(TQtWindow* window);
  void RemoveWindow(TQtWindow* window);
  // A popup menu or dialog opens: what the last one left is not given back
  // under it. Once it has closed, and the command it ran is done, the
  // program gives back what it no longer uses (idle_memory.h).
  void HoldIdleRelease();
  void ReleaseWhenIdle();
  bool IdleReleasePending() const;
  // Holds the release while it lives, also when a handler under it throws.
  class TIdleHold {
   public:
    explicit TIdleHold(TQtBackend& backend) : backend_(backend) { backend_.HoldIdleRelease(); }
    ~TIdleHold() { backend_.ReleaseWhenIdle(); }
    TIdleHold(const TIdleHold&) = delete;
    TIdleHold& operator=(const TIdleHold&) = delete;

   private:
    TQtBackend& backend_;
  };

 private:
  std::unique_ptr<QApplication> app_;
  std::unique_ptr<QTimer> wake_;
  std::unique_ptr<QTimer> release_;
  std::unique_ptr<TSessionEnd> sessionEnd_;
  std::unique_ptr<TSessionParticipant> participant_;
  std::chrono::steady_clock::time_point start_;
  bool applicationHidden_ = false;
  int holds_ = 0;  // menus and dialogs open, one inside another
  std::vector<TQtWindow*> windows_;
};

}  // namespace qtbackend
