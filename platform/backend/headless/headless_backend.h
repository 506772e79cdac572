// The backend for tests: a virtual screen, a virtual clock that runs timers
// deterministically, scripted dialog and menu answers, and records of what
// the program asked of the desktop. No display is needed.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/vcl/backend.h"

namespace vcl {
class TCustomForm;
class TWinControl;
}  // namespace vcl

namespace headless {

struct WindowState {
  vcl::TCustomForm* form = nullptr;
  RECT bounds{};
  bool visible = false;
  bool enabled = true;
  std::string caption;
  int presents = 0;
  std::vector<RECT> presented;  // every rectangle handed over, in order
};

struct ControlState {
  vcl::TWinControl* control = nullptr;
  int syncs = 0;
};

class THeadlessBackend : public vcl::TBackend {
 public:
  explicit THeadlessBackend(int screenWidth = 1024, int screenHeight = 768);
  ~THeadlessBackend() override;

  // --- TBackend ---
  std::uint64_t NowMs() override { return now_; }
  void PumpEvents() override {}
  // Runs the next of `idleActions` if there is one (what escapes it goes to
  // the default exception handling, as from real input); otherwise moves the
  // virtual clock to `untilMs`; with nothing to wait for it raises, since a
  // test would otherwise hang.
  void WaitForEvents(std::optional<std::uint64_t> untilMs) override;
  vcl::TSize ScreenSize() override { return {screenWidth_, screenHeight_}; }
  std::unique_ptr<vcl::TNativeWindow> CreateWindow(vcl::TCustomForm& form) override;
  std::unique_ptr<vcl::TNativeControl> CreateControl(vcl::TWinControl& control) override;
  vcl::TMenuItem* TrackPopupMenu(vcl::TPopupMenu& menu, POINT screen) override;
  bool ExecuteOpenDialog(vcl::TOpenDialog& dialog) override;
  void ShowErrorBox(const std::string& caption, const std::string& text) override;
  void HideApplicationWindow() override { applicationHidden_ = true; }
  void StartWindowMove(vcl::TCustomForm& form, POINT screen) override;
  bool ExitWindows(unsigned flags) override;

  // --- for tests ---
  // Runs the message loop while the virtual clock advances by `ms`: every
  // timer tick due on the way is dispatched at its own moment.
  void AdvanceTime(std::uint64_t ms);
  // Moves the virtual clock by `ms` without running the loop: the time a
  // slow handler takes.
  void SpendTime(std::uint64_t ms) { now_ += ms; }
  void SetScreenSize(int width, int height);

  // The window state of a form (null when it has no window).
  const WindowState* Window(const vcl::TCustomForm* form) const;
  const ControlState* Control(const vcl::TWinControl* control) const;

  // What the user does next whenever the program waits for input (inside
  // ShowModal, say), in order.
  std::deque<std::function<void()>> idleActions;
  // Runs, once, when a window next presents: a handler of the program's own
  // run from there (the idle work presents what on-demand canvases drew).
  std::function<void()> presentAction;
  // Answers for the next popup menus: an item index, or -1 to dismiss.
  std::deque<int> menuAnswers;
  // Captions of each menu shown, in order.
  std::vector<std::vector<std::string>> menusShown;
  // Answers for the next open dialogs: a path, or nullopt to cancel.
  std::deque<std::optional<std::string>> dialogAnswers;
  std::vector<std::string> dialogTitles;
  std::vector<std::string> dialogFilters;
  // Error boxes shown: caption and text.
  std::vector<std::pair<std::string, std::string>> errorBoxes;
  // ExitWindows calls, and what they return.
  std::vector<unsigned> exitRequests;
  bool exitResult = true;
  bool applicationHidden_ = false;
  // Window moves started: the form and where the press was.
  std::vector<std::pair<vcl::TCustomForm*, POINT>> moves;

 private:
  friend class HeadlessWindow;
  friend class HeadlessControl;
  std::uint64_t now_ = 0;
  int screenWidth_;
  int screenHeight_;
  std::vector<WindowState*> windows_;
  std::vector<ControlState*> controls_;
};

}  // namespace headless
