// Top-level forms: a native window presenting a 32-bit backing surface.
#pragma once

#include <memory>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/vcl/controls.h"

namespace vcl {

class TNativeWindow;

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow };

using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;

// Stored only: the picture the window manager shows for the form, as an
// icon resource holds it: one picture drawn at several sizes.
struct TIconImage {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels;  // 0xAARRGGBB, rows top first
};
struct TIcon {
  std::vector<TIconImage> Images;
};

class TCustomForm : public TWinControl {
 public:
  explicit TCustomForm(TComponent* owner);
  ~TCustomForm() override;
  const TCustomForm* AsForm() const override { return this; }

  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle style) { borderStyle_ = style; }
  int ClientWidth() const { return Width(); }
  int ClientHeight() const { return Height(); }
  void SetClientWidth(int width) { SetWidth(width); }
  void SetClientHeight(int height) { SetHeight(height); }
  TIcon& Icon() { return icon_; }

  TNotifyEvent OnCreate;
  // Runs OnCreate; TApplication::CreateForm calls it once the form is built.
  virtual void DoCreate();

  void Show();
  void Hide();
  // Modal: the other forms are disabled while a nested message loop runs
  // until ModalResult is set; then the form hides and the others come back.
  TModalResult ShowModal();
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult result) { modalResult_ = result; }
  bool Modal() const { return modal_; }
  // On a modal form: ModalResult := mrCancel. On the main form: the
  // application terminates. Otherwise the form hides.
  void Close();

  void SetBounds(int left, int top, int width, int height) override;
  void SetEnabled(bool enabled) override;
  void Dispatch(TMessage& message) override;
  // The inherited WM_NCHITTEST handling: HTCLIENT.
  virtual void WMNCHitTest(TWMNCHitTest& message);

  // --- painting ---
  // The backing surface (client size, 32-bit); 0 while the form has no size.
  HBITMAP Surface() const { return surface_; }
  void InvalidateRect(const RECT& rect, bool erase);
  bool HasUpdate() const { return update_.right > update_.left && update_.bottom > update_.top; }
  RECT UpdateRect() const { return update_; }
  // Paints the update region now: erases the background where asked, then
  // the graphic controls meeting it, each clipped; then presents it.
  void PaintUpdate();
  // Hands a changed rectangle of the surface to the native window.
  void Present(const RECT& rect);

  // --- input from the backend (client coordinates) ---
  // A press on the surface: asks WMNCHitTest; HTCAPTION starts a window move,
  // anything else goes to the graphic control under the point.
  void SurfaceMouseDown(TMouseButton button, int x, int y);
  void SurfaceMouseUp(TMouseButton button, int x, int y);
  // The window manager moved the window.
  void WindowMoved(int left, int top);
  // The window manager asked the window to close.
  void CloseRequested() { Close(); }

  TNativeWindow* NativeWindow() const { return window_.get(); }

 protected:
  bool NeedsNativeControl() const override { return false; }
  void Changed() override;

 private:
  void ResizeSurface();
  TControl* GraphicControlAt(int x, int y);
  // Asks WMNCHitTest about a screen point.
  std::intptr_t HitTest(POINT screen);

  TFormBorderStyle borderStyle_ = TFormBorderStyle::bsSizeable;
  TIcon icon_;
  TModalResult modalResult_ = mrNone;
  bool modal_ = false;
  HBITMAP surface_ = 0;
  RECT update_{};
  bool erase_ = false;
  std::unique_ptr<TNativeWindow> window_;
};

class TForm : public TCustomForm {
 public:
  using TCustomForm::TCustomForm;
};

}  // namespace vcl
