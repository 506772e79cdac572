// The application object, the screen object and the message loop.
#pragma once

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/vcl/backend.h"
#include "platform/vcl/classes.h"

namespace vcl {

class TCustomForm;
class TTimer;
class TControlCanvas;

// One GUI thread. Messages are taken in this order: posted messages and
// input, then paints (a form with a pending update region), then timer ticks
// (each timer at most one pending tick; ticks never overlap).
class TApplication : public TComponent {
 public:
  explicit TApplication(std::unique_ptr<TBackend> backend);
  ~TApplication() override;

  TBackend* Backend() const { return backend_.get(); }
  // The hidden top-level window that owns the program's windows.
  HWND Handle() const { return HWND(std::uintptr_t{1}); }
  const std::string& Title() const { return title_; }
  void SetTitle(std::string title) { title_ = std::move(title); }
  TCustomForm* MainForm() const { return mainForm_; }

  // Creates a form owned by the application, stores it in `ref`, runs its
  // OnCreate. The first form created becomes the main form.
  template <class T>
  void CreateForm(T*& ref) {
    ref = Create<T>(this);
    FormCreated(ref);
  }

  // Shows the main form and dispatches messages until Terminate.
  void Run();
  // Dispatches messages, idling and waiting when none is pending, until
  // `done` holds or the application terminates (the modal loops).
  void RunUntil(const std::function<bool()>& done);
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Dispatches everything pending, then returns.
  void ProcessMessages();
  // Dispatches one pending message; false when nothing was pending.
  bool HandleMessage();
  // As HandleMessage, but fires only timers due by `limitMs`.
  bool HandleMessage(std::uint64_t limitMs);
  // Runs the idle work (frees on-demand canvases, presenting what they drew)
  // and waits for input or the next timer.
  void Idle();
  void WaitForWork();

  // Posts a message (a call) to run from the message loop.
  void Post(std::function<void()> message);
  // The default exception handling: an error box captioned with Title,
  // nothing for EAbort.
  void HandleException(const std::exception& error);
  void HandleException();

  // --- used by the layer ---
  void RegisterTimer(TTimer* timer);
  void UnregisterTimer(TTimer* timer);
  std::optional<std::uint64_t> NextTimerDue() const;
  std::uint64_t Now() const;
  void RegisterForm(TCustomForm* form);
  void UnregisterForm(TCustomForm* form);
  const std::vector<TCustomForm*>& Forms() const { return forms_; }
  void RegisterCanvas(TControlCanvas* canvas);
  void UnregisterCanvas(TControlCanvas* canvas);
  // Frees the on-demand canvases drawing on `surface` (before it goes).
  void ReleaseCanvasesOn(HBITMAP surface);

 private:
  void FormCreated(TCustomForm* form);
  bool DispatchPosted();
  bool DispatchPaint();
  bool DispatchTimer(std::uint64_t limitMs);
  void FreeDeviceContexts();

  std::unique_ptr<TBackend> backend_;
  std::string title_;
  TCustomForm* mainForm_ = nullptr;
  bool terminated_ = false;
  std::deque<std::function<void()>> posted_;
  std::vector<TTimer*> timers_;
  std::vector<TCustomForm*> forms_;
  std::vector<TControlCanvas*> canvases_;
};

class TScreen : public TComponent {
 public:
  using TComponent::TComponent;
  // The whole primary screen, not the work area.
  int Width() const;
  int Height() const;
};

// The program's application and screen objects; set by InitApplication.
extern TApplication* Application;
extern TScreen* Screen;

// Creates the application and screen objects over `backend`; the returned
// guard destroys them (and every form) when it goes. Scopes may overlap (a
// test with two applications): the globals name the newest one alive.
class TApplicationScope {
 public:
  explicit TApplicationScope(std::unique_ptr<TBackend> backend);
  ~TApplicationScope();
  TApplicationScope(const TApplicationScope&) = delete;
  TApplicationScope& operator=(const TApplicationScope&) = delete;

 private:
  std::unique_ptr<TApplication> application_;
  std::unique_ptr<TScreen> screen_;
};

}  // namespace vcl
