#include "platform/vcl/controls.h"

#include <algorithm>
#include <cstdint>

#include "platform/gdi/saturate.h"
#include "platform/vcl/application.h"
#include "platform/vcl/backend.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/menus.h"

namespace vcl {
namespace {

using gdi::Saturate;

// The rectangle of `width` x `height` at `o`: bounds near the ends of the
// int range must not overflow, and a negative extent makes it empty.
RECT Extent(POINT o, int width, int height) {
  // The sums are made in 64 bits and then cut: with 32-bit int, x = 2147483600 and width 100 give
  // a right edge of 2147483647.
  return {o.x, o.y, Saturate(std::int64_t{o.x} + std::max(width, 0)),
          Saturate(std::int64_t{o.y} + std::max(height, 0))};
}

}  // namespace

// --- TControl ---

TControl::TControl(TComponent* owner) : TComponent(owner) {}

TControl::~TControl() {
  // Uncover finds the form through parent_, so it runs before the control leaves the parent's
  // list. A parent destroyed earlier has already cleared parent_, and the block is skipped.
  if (parent_ != nullptr) {
    Uncover();
    parent_->RemoveControl(this);
    parent_ = nullptr;
  }
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  if (parent_ != nullptr) {
    // The old place is marked while the parent chain still leads to the old form; the new place is
    // marked after the switch.
    Uncover();
    parent_->RemoveControl(this);
  }
  parent_ = parent;
  if (parent_ != nullptr) {
    parent_->InsertControl(this);
    Invalidate();
  }
  Changed();
}

void TControl::SetBounds(int left, int top, int width, int height) {
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  // Marks the old rectangle before the fields change, and Invalidate then marks the new one.
  // Moving left from 10 to 30 at width 50 marks 10 to 60 and then 30 to 80.
  Uncover();
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  Invalidate();
  Changed();
}

void TControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  // Uncover and Invalidate both ignore a hidden control, so the first must run before the flag
  // drops and the second after it is raised.
  if (!visible) Uncover();
  visible_ = visible;
  if (visible) Invalidate();
  Changed();
}

void TControl::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Changed();
}

void TControl::SetCaption(std::string caption) {
  if (caption == caption_) return;
  caption_ = std::move(caption);
  Invalidate();
  Changed();
}

void TControl::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  Invalidate();
  Changed();
}

void TControl::SetFont(const TFont& font) {
  // Stored without comparing, so setting an equal font still repaints and resyncs.
  font_ = font;
  Invalidate();
  Changed();
}

void TControl::SetHint(std::string hint) {
  hint_ = std::move(hint);
  Changed();
}

void TControl::SetShowHint(bool show) {
  showHint_ = show;
  Changed();
}

RECT TControl::BoundsRect() const {
  return Extent({left_, top_}, width_, height_);
}

void TControl::Invalidate() {
  TCustomForm* form = Form();
  // Nothing is marked for a control on no form, for a hidden one, or for the form itself, whose
  // area is marked through InvalidateRect.
  if (form == nullptr || form == this || !visible_) return;
  form->InvalidateRect(Extent(FormOrigin(), width_, height_), !style_.Contains(csOpaque));
}

void TControl::Uncover() {
  TCustomForm* form = Form();
  if (form == nullptr || form == this || !visible_) return;
  form->InvalidateRect(Extent(FormOrigin(), width_, height_), true);
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

void TControl::Update() {
  // Paints the form's whole pending area, which can include other controls.
  if (TCustomForm* form = Form(); form != nullptr && form->HasUpdate()) form->PaintUpdate();
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::Dispatch(TMessage&) {}

TCustomForm* TControl::Form() const {
  const TControl* c = this;
  while (c != nullptr) {
    if (const TCustomForm* form = c->AsForm()) return const_cast<TCustomForm*>(form);
    c = c->parent_;
  }
  return nullptr;
}

POINT TControl::FormOrigin() const {
  std::int64_t x = 0, y = 0;
  for (const TControl* c = this; c != nullptr && c->AsForm() == nullptr; c = c->parent_) {
    x += c->left_;
    y += c->top_;
  }
  return {Saturate(x), Saturate(y)};
}

POINT TControl::ClientToScreen(POINT point) const {
  POINT o = FormOrigin();
  std::int64_t x = std::int64_t{point.x} + o.x, y = std::int64_t{point.y} + o.y;
  if (TCustomForm* form = Form()) {
    x += form->Left();
    y += form->Top();
  }
  return {Saturate(x), Saturate(y)};
}

void TControl::MouseDown(TMouseButton button, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, x, y);
}

void TControl::MouseUp(TMouseButton button, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, button, x, y);
}

void TControl::MouseMove(int x, int y) {
  if (OnMouseMove) OnMouseMove(this, x, y);
}

bool TControl::ContextPopup(POINT screen) {
  if (popupMenu_ == nullptr) return false;
  popupMenu_->Popup(screen.x, screen.y);
  return true;
}

// --- TControlCanvas ---

TControlCanvas::~TControlCanvas() {
  FreeContext();
}

void TControlCanvas::CreateHandle() {
  TCustomForm* form = control_->Form();
  surface_ = form != nullptr ? form->Surface() : HBITMAP(0);
  if (surface_) {
    handle_ = gdi::CreateSurfaceDC(surface_);
    // Moves the origin first, because the clip rectangle below is given in the control's own
    // coordinates.
    POINT o = control_->FormOrigin();
    SetViewportOrgEx(handle_, o.x, o.y, nullptr);
    IntersectClipRect(handle_, 0, 0, control_->Width(), control_->Height());
    screen_ = false;
  } else {
    // No surface to draw on yet: the screen context still makes compatible
    // buffers, and drawing into it shows nothing.
    handle_ = GetDC(0);
    screen_ = true;
  }
  owned_ = true;
  // Registered so that the application can free the context before the form deletes the surface
  // under it.
  if (Application != nullptr) Application->RegisterCanvas(this);
}

void TControlCanvas::FollowControl() {
  if (handle_ == 0 || !owned_ || screen_) return;
  POINT o = control_->FormOrigin();
  SetViewportOrgEx(handle_, o.x, o.y, nullptr);
  // Clearing the old clip is needed because intersecting can only shrink it: a control widened
  // from 50 to 80 would stay cut at 50.
  SelectClipRgn(handle_, nullptr);
  IntersectClipRect(handle_, 0, 0, control_->Width(), control_->Height());
}

void TControlCanvas::FreeContext() {
  // A context handed over by a paint is not owned and is left to its sender. A second call finds
  // no handle and does nothing.
  if (handle_ == 0 || !owned_) return;
  if (screen_) {
    ReleaseDC(0, handle_);
  } else {
    DeleteDC(handle_);
    TCustomForm* form = control_->Form();
    // Presents only if the form still uses the surface that was drawn on; a replaced surface has
    // nothing to show from here.
    if (form != nullptr && form->Surface() == surface_) {
      form->Present(Extent(control_->FormOrigin(), control_->Width(), control_->Height()));
    }
  }
  handle_ = 0;
  owned_ = false;
  surface_ = 0;
  if (Application != nullptr) Application->UnregisterCanvas(this);
}

// --- TGraphicControl ---

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner), canvas_(this) {}

TGraphicControl::~TGraphicControl() {
  canvas_.FreeContext();
}

void TGraphicControl::SetBounds(int left, int top, int width, int height) {
  TControl::SetBounds(left, top, width, height);
  // Runs after the base has stored the new bounds, which FollowControl reads.
  canvas_.FollowControl();
}

void TGraphicControl::Dispatch(TMessage& message) {
  if (message.Msg == WM_PAINT) {
    WMPaint(static_cast<TWMPaint&>(message));
    return;
  }
  TControl::Dispatch(message);
}

void TGraphicControl::WMPaint(TWMPaint& message) {
  if (message.DC == 0) return;
  // The sender deletes the context once Dispatch returns, so the canvas must let go of it on each
  // way out.
  struct Restore {
    TCanvas& canvas;
    ~Restore() { canvas.SetHandle(0); }
  } restore{canvas_};
  canvas_.SetHandle(message.DC);
  Paint();
}

// Paints straight to the surface without erasing the background and without touching the form's
// pending area. Going through Dispatch lets a derived class see the same WM_PAINT as in a normal
// paint.
void TGraphicControl::Repaint() {
  TCustomForm* form = Form();
  if (form == nullptr || !visible_ || !form->Surface()) return;
  POINT o = FormOrigin();
  HDC dc = gdi::CreateSurfaceDC(form->Surface());
  SetViewportOrgEx(dc, o.x, o.y, nullptr);
  IntersectClipRect(dc, 0, 0, width_, height_);
  struct Guard {
    HDC dc;
    ~Guard() { DeleteDC(dc); }
  } guard{dc};
  TWMPaint message;
  message.Msg = WM_PAINT;
  message.DC = dc;
  Dispatch(message);
  form->Present(Extent(o, width_, height_));
}

// --- TWinControl ---

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
  // Children belong to their owners, so they are detached here, not deleted. With parent_ cleared,
  // their destructors do not reach back into this list.
  for (TControl* c : controls_) c->parent_ = nullptr;
  controls_.clear();
  native_.reset();
}

void TWinControl::RemoveControl(TControl* control) {
  auto it = std::find(controls_.begin(), controls_.end(), control);
  // Erasing keeps the order of the remaining controls, which the form uses as z-order.
  if (it != controls_.end()) controls_.erase(it);
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
  TControl::SetBounds(left, top, width, height);
}

void TWinControl::SetEnabled(bool enabled) {
  TControl::SetEnabled(enabled);
}

void TWinControl::Dispatch(TMessage& message) {
  TControl::Dispatch(message);
}

TNativeControl* TWinControl::Native() {
  // Until there is a form and a backend this returns null, and a later call tries again.
  if (!native_ && NeedsNativeControl() && Application != nullptr &&
      Application->Backend() != nullptr && Form() != nullptr) {
    native_ = Application->Backend()->CreateControl(*this);
  }
  return native_.get();
}

void TWinControl::Changed() {
  if (native_) native_->Sync();
}

}  // namespace vcl
