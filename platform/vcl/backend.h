// Where the layer meets a desktop. The Qt backend drives real windows; the
// headless one serves the tests. Exactly one is installed in TApplication.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/gdi/gdi.h"

namespace vcl {

class TCustomForm;
class TWinControl;
class TPopupMenu;
class TMenuItem;
class TOpenDialog;

struct TSize {
  int cx = 0;
  int cy = 0;
};

// The native window of a top-level form.
class TNativeWindow {
 public:
  virtual ~TNativeWindow() = default;
  // Bounds, caption, visibility or enabled state of the form changed: read
  // them from the form again.
  virtual void Sync() = 0;
  // The form's surface changed under `rect` (client coordinates).
  virtual void Present(const RECT& rect) = 0;
};

// The native widget of a windowed child control (a push button).
class TNativeControl {
 public:
  virtual ~TNativeControl() = default;
  // A property the widget shows changed: read the control again (bounds,
  // caption, font, glyph, hint, enabled, visible).
  virtual void Sync() = 0;
};

class TBackend {
 public:
  virtual ~TBackend() = default;

  // Monotonic milliseconds.
  virtual std::uint64_t NowMs() = 0;
  // Delivers pending native input into the layer without blocking.
  virtual void PumpEvents() = 0;
  // Blocks until native input arrives or the clock reaches `untilMs`.
  virtual void WaitForEvents(std::optional<std::uint64_t> untilMs) = 0;

  virtual TSize ScreenSize() = 0;
  virtual std::unique_ptr<TNativeWindow> CreateWindow(TCustomForm& form) = 0;
  virtual std::unique_ptr<TNativeControl> CreateControl(TWinControl& control) = 0;

  // Shows the menu at a screen point and waits for the choice; returns the
  // item chosen, or null when the menu was dismissed.
  virtual TMenuItem* TrackPopupMenu(TPopupMenu& menu, POINT screen) = 0;
  // Runs the open-file dialog; on true the dialog's FileName holds the path.
  virtual bool ExecuteOpenDialog(TOpenDialog& dialog) = 0;
  // The default exception handling's error box.
  virtual void ShowErrorBox(const std::string& caption, const std::string& text) = 0;
  // SW_HIDE on the application's window: no window of the program appears
  // on the taskbar or in the task switcher.
  virtual void HideApplicationWindow() = 0;
  // A press that the hit test answered with HTCAPTION: move the window with
  // the pointer until the button is released.
  virtual void StartWindowMove(TCustomForm& form, POINT screen) = 0;
  // Asks the session manager to end the session; false when it cannot be asked.
  virtual bool ExitWindows(unsigned flags) = 0;
};

}  // namespace vcl
