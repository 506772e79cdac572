/*
 * Runs one GUI thread's message loop and keeps the globals that name the current application and
 * screen. RunUntil turns over HandleMessage, which pumps backend events and then dispatches at
 * most one item: a posted call before a paint, a paint before a timer tick. With nothing left, the
 * loop idles and waits. Forms, timers and canvases sit in lists of unowned pointers that the
 * dispatchers scan, so they have to unregister before they go. TApplicationScope creates both
 * objects and hands the globals back to the newest surviving pair.
 */
#include "platform/vcl/application.h"

#include <algorithm>
#include <limits>

#include "platform/vcl/controls.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/sysutils.h"

namespace vcl {

TApplication* Application = nullptr;
TScreen* Screen = nullptr;

TApplication::TApplication(std::unique_ptr<TBackend> backend)
    : TComponent(nullptr), backend_(std::move(backend)) {}

TApplication::~TApplication() {
  // Forms go while the backend that made their windows is still here.
  DestroyComponents();
  FreeDeviceContexts();
  backend_.reset();
}

void TApplication::FormCreated(TCustomForm* form) {
  // Set before DoCreate, so a form created inside the handler cannot become the main form.
  if (mainForm_ == nullptr) mainForm_ = form;
  form->DoCreate();
}

void TApplication::Run() {
  if (mainForm_ != nullptr) mainForm_->Show();
  RunUntil([] { return false; });
}

void TApplication::RunUntil(const std::function<bool()>& done) {
  while (!done() && !terminated_) {
    if (!HandleMessage()) {
      Idle();
      // Checked again because Idle may have changed either condition; otherwise the loop could
      // sleep in WaitForWork when it should end.
      if (done() || terminated_) break;
      WaitForWork();
    }
  }
}

void TApplication::Terminate() {
  terminated_ = true;
}

void TApplication::ProcessMessages() {
  // Each timer fires at most once here, so a slow handler cannot keep this
  // call from returning.
  std::uint64_t start = Now();
  while (HandleMessage(start)) {
  }
  Idle();
}

bool TApplication::HandleMessage() {
  return HandleMessage(std::numeric_limits<std::uint64_t>::max());
}

bool TApplication::HandleMessage(std::uint64_t limitMs) {
  try {
    if (backend_) backend_->PumpEvents();
    if (DispatchPosted()) return true;
    if (DispatchPaint()) return true;
    if (DispatchTimer(limitMs)) return true;
  } catch (const std::exception& error) {
    HandleException(error);
    // A failed message counts as handled, so the loop goes on to the next one instead of idling.
    return true;
  } catch (...) {
    HandleException();
    return true;
  }
  return false;
}

void TApplication::Idle() {
  // As HandleMessage: whatever escapes goes to the default handling.
  try {
    FreeDeviceContexts();
  } catch (const std::exception& error) {
    HandleException(error);
  } catch (...) {
    HandleException();
  }
}

void TApplication::WaitForWork() {
  // Work queued or invalidated during Idle must not wait for a backend event, so either kind
  // returns at once.
  if (!posted_.empty()) return;
  for (TCustomForm* form : forms_) {
    if (form->Visible() && form->HasUpdate()) return;
  }
  if (backend_) backend_->WaitForEvents(NextTimerDue());
}

void TApplication::Post(std::function<void()> message) {
  posted_.push_back(std::move(message));
}

bool TApplication::DispatchPosted() {
  if (posted_.empty()) return false;
  auto message = std::move(posted_.front());
  // Removed before the call: a message that throws or runs a nested loop is not dispatched a
  // second time.
  posted_.pop_front();
  message();
  return true;
}

bool TApplication::DispatchPaint() {
  for (TCustomForm* form : forms_) {
    if (form->Visible() && form->HasUpdate()) {
      form->PaintUpdate();
      // One form per call, so posted messages get their turn before the next form paints.
      return true;
    }
  }
  return false;
}

bool TApplication::DispatchTimer(std::uint64_t limitMs) {
  // With the clock at 1200 and a limit of 1000, a timer due at 1100 stays pending.
  std::uint64_t now = std::min(Now(), limitMs);
  TTimer* next = nullptr;
  for (TTimer* timer : timers_) {
    // The earliest due timer wins; on a tie, the one registered first.
    if (timer->Running() && timer->Due() <= now && (next == nullptr || timer->Due() < next->Due()))
      next = timer;
  }
  if (next == nullptr) return false;
  next->Fire();
  return true;
}

void TApplication::HandleException(const std::exception& error) {
  if (dynamic_cast<const EAbort*>(&error) != nullptr) return;
  if (backend_) backend_->ShowErrorBox(title_, error.what());
}

void TApplication::HandleException() {
  if (backend_) backend_->ShowErrorBox(title_, "Unknown error");
}

void TApplication::RegisterTimer(TTimer* timer) {
  timers_.push_back(timer);
}

void TApplication::UnregisterTimer(TTimer* timer) {
  timers_.erase(std::remove(timers_.begin(), timers_.end(), timer), timers_.end());
}

std::optional<std::uint64_t> TApplication::NextTimerDue() const {
  std::optional<std::uint64_t> due;
  for (TTimer* timer : timers_) {
    if (timer->Running() && (!due || timer->Due() < *due)) due = timer->Due();
  }
  return due;
}

std::uint64_t TApplication::Now() const {
  return backend_ ? backend_->NowMs() : 0;
}

void TApplication::RegisterForm(TCustomForm* form) {
  forms_.push_back(form);
}

void TApplication::UnregisterForm(TCustomForm* form) {
  forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
  if (mainForm_ == form) mainForm_ = nullptr;
}

void TApplication::RegisterCanvas(TControlCanvas* canvas) {
  canvases_.push_back(canvas);
}

void TApplication::UnregisterCanvas(TControlCanvas* canvas) {
  canvases_.erase(std::remove(canvases_.begin(), canvases_.end(), canvas), canvases_.end());
}

void TApplication::ReleaseCanvasesOn(HBITMAP surface) {
  if (!surface) return;
  // Walks a copy, so a canvas that registers or unregisters during FreeContext cannot invalidate
  // the iteration.
  auto canvases = canvases_;
  for (TControlCanvas* canvas : canvases) {
    if (canvas->DrawsOn(surface)) canvas->FreeContext();
  }
}

void TApplication::FreeDeviceContexts() {
  auto canvases = canvases_;
  for (TControlCanvas* canvas : canvases) canvas->FreeContext();
}

int TScreen::Width() const {
  return Application && Application->Backend() ? Application->Backend()->ScreenSize().cx : 0;
}

int TScreen::Height() const {
  return Application && Application->Backend() ? Application->Backend()->ScreenSize().cy : 0;
}

namespace {
// Live scopes, newest last; the globals name the newest.
std::vector<std::pair<TApplication*, TScreen*>>& Scopes() {
  static std::vector<std::pair<TApplication*, TScreen*>> scopes;
  return scopes;
}
}  // namespace

TApplicationScope::TApplicationScope(std::unique_ptr<TBackend> backend)
    : application_(std::make_unique<TApplication>(std::move(backend))),
      screen_(std::make_unique<TScreen>(nullptr)) {
  // Added only once both objects exist; destruction order is free, since the entry is later found
  // by its screen, not its position.
  Scopes().emplace_back(application_.get(), screen_.get());
  Application = application_.get();
  Screen = screen_.get();
}

TApplicationScope::~TApplicationScope() {
  // Forms, timers and canvases unregister through the globals as they go,
  // so the globals name this application while it goes, even when a newer
  // scope lives; then the newest remaining one comes back.
  Application = application_.get();
  Screen = screen_.get();
  application_.reset();
  auto& scopes = Scopes();
  // Matched by screen because application_ is already null here; screen_ must therefore outlive
  // this line. With scopes A then B, destroying A leaves B current, while destroying B brings A
  // back.
  std::erase_if(scopes, [this](const auto& s) { return s.second == screen_.get(); });
  screen_.reset();
  Application = scopes.empty() ? nullptr : scopes.back().first;
  Screen = scopes.empty() ? nullptr : scopes.back().second;
}

}  // namespace vcl
