/*
 * Stands in for a desktop by keeping plain records and a clock that moves when told to. Windows
 * and controls register their state with the backend while they live, and Window and Control
 * search those lists. Tests fill the answer and action queues beforehand; each request takes the
 * front entry and leaves a record. Time moves through WaitForEvents, AdvanceTime or SpendTime, and
 * NowMs reports it.
 */
#include "platform/backend/headless/headless_backend.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/vcl/application.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/menus.h"

namespace headless {

class HeadlessWindow : public vcl::TNativeWindow {
 public:
  HeadlessWindow(THeadlessBackend& backend, vcl::TCustomForm& form) : backend_(backend) {
    state_.form = &form;
    // The list holds the address of a member, so this object must stay where it was built and the
    // destructor must take the entry out. The backend has to outlive its windows.
    backend_.windows_.push_back(&state_);
    Sync();
  }
  ~HeadlessWindow() override {
    auto& w = backend_.windows_;
    w.erase(std::remove(w.begin(), w.end(), &state_), w.end());
  }
  void Sync() override {
    vcl::TCustomForm& f = *state_.form;
    state_.bounds = {f.Left(), f.Top(), f.Left() + f.Width(), f.Top() + f.Height()};
    state_.visible = f.Visible();
    state_.enabled = f.Enabled();
    state_.caption = f.Caption();
  }
  void Present(const RECT& rect) override {
    ++state_.presents;
    state_.presented.push_back(rect);
    // The slot is emptied before the call, so a present made from inside the action does not run
    // it again, and the action may set a successor.
    if (backend_.presentAction) std::exchange(backend_.presentAction, nullptr)();
  }

 private:
  THeadlessBackend& backend_;
  WindowState state_;
};

class HeadlessControl : public vcl::TNativeControl {
 public:
  HeadlessControl(THeadlessBackend& backend, vcl::TWinControl& control) : backend_(backend) {
    state_.control = &control;
    backend_.controls_.push_back(&state_);
  }
  ~HeadlessControl() override {
    auto& c = backend_.controls_;
    c.erase(std::remove(c.begin(), c.end(), &state_), c.end());
  }
  void Sync() override { ++state_.syncs; }

 private:
  THeadlessBackend& backend_;
  ControlState state_;
};

THeadlessBackend::THeadlessBackend(int screenWidth, int screenHeight)
    : screenWidth_(screenWidth), screenHeight_(screenHeight) {}

THeadlessBackend::~THeadlessBackend() = default;

void THeadlessBackend::WaitForEvents(std::optional<std::uint64_t> untilMs) {
  if (!idleActions.empty()) {
    // Taken off the queue before it runs: an action that opens a modal loop waits again in here,
    // and that wait must get the next action.
    auto action = std::move(idleActions.front());
    idleActions.pop_front();
    // An action is input: what escapes its handlers goes to the default
    // handling, as it would from a real event.
    try {
      action();
    } catch (const std::exception& error) {
      if (vcl::Application == nullptr) throw;
      vcl::Application->HandleException(error);
    } catch (...) {
      if (vcl::Application == nullptr) throw;
      vcl::Application->HandleException();
    }
    return;
  }
  if (!untilMs) throw std::logic_error("headless backend: the program waits for input for ever");
  // A moment already past leaves the clock alone: at 500, waiting until 300 stays at 500.
  now_ = std::max(now_, *untilMs);
}

std::unique_ptr<vcl::TNativeWindow> THeadlessBackend::CreateWindow(vcl::TCustomForm& form) {
  return std::make_unique<HeadlessWindow>(*this, form);
}

std::unique_ptr<vcl::TNativeControl> THeadlessBackend::CreateControl(vcl::TWinControl& control) {
  return std::make_unique<HeadlessControl>(*this, control);
}

vcl::TMenuItem* THeadlessBackend::TrackPopupMenu(vcl::TPopupMenu& menu, POINT) {
  std::vector<std::string> captions;
  for (int i = 0; i < menu.Count(); ++i) captions.push_back(menu.Items(i)->Caption());
  menusShown.push_back(captions);
  if (menuAnswers.empty()) return nullptr;
  int answer = menuAnswers.front();
  menuAnswers.pop_front();
  // An answer outside the menu dismisses it like -1: with three items, 2 picks the last and 3
  // gives null.
  return answer >= 0 && answer < menu.Count() ? menu.Items(answer) : nullptr;
}

bool THeadlessBackend::ExecuteOpenDialog(vcl::TOpenDialog& dialog) {
  dialogTitles.push_back(dialog.Title());
  dialogFilters.push_back(dialog.Filter());
  if (dialogAnswers.empty()) return false;
  auto answer = dialogAnswers.front();
  dialogAnswers.pop_front();
  // A scripted cancel is used up too, and the dialog keeps its file name.
  if (!answer) return false;
  dialog.SetFileName(*answer);
  return true;
}

void THeadlessBackend::ShowErrorBox(const std::string& caption, const std::string& text) {
  errorBoxes.emplace_back(caption, text);
}

void THeadlessBackend::StartWindowMove(vcl::TCustomForm& form, POINT screen) {
  moves.emplace_back(&form, screen);
}

bool THeadlessBackend::ExitWindows(unsigned flags) {
  exitRequests.push_back(flags);
  return exitResult;
}

void THeadlessBackend::AdvanceTime(std::uint64_t ms) {
  vcl::TApplication* app = vcl::Application;
  std::uint64_t target = now_ + ms;
  // Each step fires only the ticks due by the moment it started: a handler
  // that moves the clock on must not keep the step going for ever.
  auto step = [app](std::uint64_t limit) {
    if (app == nullptr) return;
    while (app->HandleMessage(limit)) {
    }
    app->Idle();
  };
  // From 100, AdvanceTime(50) with a 40 ms timer due at 120 stops at 120 to fire it, finds 160
  // beyond the target of 150, and leaves the loop.
  for (;;) {
    step(now_);
    std::optional<std::uint64_t> due = app != nullptr ? app->NextTimerDue() : std::nullopt;
    if (!due || *due > target) break;
    now_ = std::max(now_, *due);
  }
  // The clock never goes back, even when handlers took it past the target.
  now_ = std::max(now_, target);
  // Runs even when no timer was due, so work posted meanwhile is handled and the idle work sees
  // the final time.
  step(target);
}

void THeadlessBackend::SetScreenSize(int width, int height) {
  screenWidth_ = width;
  screenHeight_ = height;
}

const WindowState* THeadlessBackend::Window(const vcl::TCustomForm* form) const {
  for (const WindowState* w : windows_) {
    // The result points into the live window and dangles once that is destroyed.
    if (w->form == form) return w;
  }
  return nullptr;
}

const ControlState* THeadlessBackend::Control(const vcl::TWinControl* control) const {
  for (const ControlState* c : controls_) {
    if (c->control == control) return c;
  }
  return nullptr;
}

}  // namespace headless
