/*
 * A form draws into its own bitmap surface and the native window shows parts of it. InvalidateRect
 * gathers changes into one pending rectangle, and PaintUpdate takes that rectangle, erases if
 * asked, sends WM_PAINT to the graphic controls and presents the result. Mouse input first passes
 * the hit test, then goes to the topmost graphic control under the point or to the form. ShowModal
 * runs a nested message loop until modalResult_ is set.
 */
#include "platform/vcl/forms.h"

#include <algorithm>
#include <vector>

#include "platform/user32/user32.h"
#include "platform/vcl/application.h"
#include "platform/vcl/backend.h"
#include "platform/vcl/sysutils.h"

namespace vcl {

namespace {
RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  // Rectangles that do not overlap, or only touch at an edge, give the all-zero rectangle.
  if (r.right <= r.left || r.bottom <= r.top) return {};
  return r;
}
bool IsEmpty(const RECT& r) {
  return r.right <= r.left || r.bottom <= r.top;
}
RECT Union(const RECT& a, const RECT& b) {
  // An empty side is ignored, so a cleared update_ does not stretch the result to 0,0. Otherwise
  // this is the bounding box: 10 to 20 joined with 50 to 60 gives 10 to 60, gap included.
  if (IsEmpty(a)) return b;
  if (IsEmpty(b)) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

// A context on the form's surface moved to `origin` and clipped to `clip`
// (in surface coordinates); deleted when the guard goes.
struct SurfaceContext {
  HDC dc;
  SurfaceContext(HBITMAP surface, POINT origin, const RECT& clip)
      : dc(gdi::CreateSurfaceDC(surface)) {
    SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
    // The clip is given relative to the moved origin: with origin 30, a surface edge at 40 becomes
    // 10.
    IntersectClipRect(dc, clip.left - origin.x, clip.top - origin.y, clip.right - origin.x,
                      clip.bottom - origin.y);
  }
  ~SurfaceContext() { DeleteDC(dc); }
  // A copy would delete the same context twice.
  SurfaceContext(const SurfaceContext&) = delete;
  SurfaceContext& operator=(const SurfaceContext&) = delete;
};
}  // namespace

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner) {
  // Unlike other controls, a form starts hidden and waits for Show.
  visible_ = false;
  if (Application != nullptr) {
    Application->RegisterForm(this);
    // The derived form is not built yet here, so virtual calls made from CreateWindow reach
    // TCustomForm's versions.
    if (Application->Backend() != nullptr) window_ = Application->Backend()->CreateWindow(*this);
  }
}

TCustomForm::~TCustomForm() {
  // Children first, while the form and its window still exist.
  DestroyComponents();
  // With the window gone, Present does nothing while the remaining canvases are released. Those
  // must go before the surface they draw on is deleted.
  window_.reset();
  if (Application != nullptr) {
    Application->ReleaseCanvasesOn(surface_);
    Application->UnregisterForm(this);
  }
  if (surface_) DeleteObject(surface_);
}

void TCustomForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}

void TCustomForm::Show() {
  // Makes the native widgets of the direct children before the window appears. This also runs on a
  // visible form, so controls added since get theirs.
  for (int i = 0; i < ControlCount(); ++i) {
    if (auto* w = dynamic_cast<TWinControl*>(Controls(i))) w->Native();
  }
  if (visible_) return;
  visible_ = true;
  InvalidateRect(ClientRect(), true);
  Changed();
}

void TCustomForm::Hide() {
  if (!visible_) return;
  visible_ = false;
  Changed();
}

TModalResult TCustomForm::ShowModal() {
  if (visible_ || modal_) throw EInvalidOperation("Cannot make a visible window modal");
  std::vector<TCustomForm*> disabled;
  if (Application != nullptr) {
    for (TCustomForm* form : Application->Forms()) {
      // Only forms enabled at this moment are remembered, so one that was already disabled, say by
      // an outer modal form, stays disabled afterwards.
      if (form != this && form->Enabled()) {
        form->SetEnabled(false);
        disabled.push_back(form);
      }
    }
  }
  modal_ = true;
  // Clears the result of an earlier run, which would end the loop at once.
  modalResult_ = mrNone;
  struct Restore {
    TCustomForm& form;
    std::vector<TCustomForm*>& disabled;
    // Runs on a normal return and also when the loop raises, so the other forms do not stay
    // disabled.
    ~Restore() {
      form.Hide();
      form.modal_ = false;
      for (TCustomForm* f : disabled) f->SetEnabled(true);
    }
  } restore{*this, disabled};
  Show();
  if (Application != nullptr) Application->RunUntil([this] { return modalResult_ != mrNone; });
  TModalResult result = modalResult_;
  return result;
}

void TCustomForm::Close() {
  if (modal_) {
    // Only sets the result; the loop in ShowModal then ends and hides the form.
    modalResult_ = mrCancel;
  } else if (Application != nullptr && Application->MainForm() == this) {
    Application->Terminate();
  } else {
    // The form is hidden, not freed, and can be shown again.
    Hide();
  }
}

void TCustomForm::SetBounds(int left, int top, int width, int height) {
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  bool resized = width != width_ || height != height_;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  // A plain move keeps the surface. A resize replaces it and loses the drawing, so the whole
  // client area becomes pending.
  if (resized) {
    ResizeSurface();
    InvalidateRect(ClientRect(), true);
  }
  Changed();
}

void TCustomForm::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Changed();
}

void TCustomForm::Changed() {
  if (window_) window_->Sync();
}

void TCustomForm::Dispatch(TMessage& message) {
  if (message.Msg == WM_NCHITTEST) {
    WMNCHitTest(static_cast<TWMNCHitTest&>(message));
    return;
  }
  TWinControl::Dispatch(message);
}

void TCustomForm::WMNCHitTest(TWMNCHitTest& message) {
  // The whole form counts as client area by default. A form that answers HTCAPTION instead can be
  // dragged by that part.
  message.Result = HTCLIENT;
}

void TCustomForm::ResizeSurface() {
  // Canvases are released while surface_ is still current, because FreeContext compares against it
  // to decide whether to present.
  if (Application != nullptr) Application->ReleaseCanvasesOn(surface_);
  if (surface_) DeleteObject(surface_);
  surface_ = 0;
  // A form with no area keeps a null surface, and PaintUpdate then draws nothing.
  if (width_ > 0 && height_ > 0) surface_ = CreateBitmap(width_, height_, 1, 32, nullptr);
}

void TCustomForm::InvalidateRect(const RECT& rect, bool erase) {
  RECT clipped = Intersect(rect, ClientRect());
  if (IsEmpty(clipped)) return;
  update_ = Union(update_, clipped);
  // One request to erase holds for the entire pending rectangle until the next paint.
  erase_ = erase_ || erase;
}

void TCustomForm::PaintUpdate() {
  RECT region = Intersect(update_, ClientRect());
  bool erase = erase_;
  // Cleared before painting, so an Invalidate made from a Paint handler is kept for the next pass.
  update_ = {};
  erase_ = false;
  if (IsEmpty(region) || !surface_) return;
  // What was drawn is shown even when a control's paint raises.
  struct PresentOnExit {
    TCustomForm& form;
    RECT rect;
    ~PresentOnExit() { form.Present(rect); }
  } present{*this, region};
  if (erase) {
    SurfaceContext ctx(surface_, {0, 0}, region);
    FillSolidRect(ctx.dc, region, ColorToRGB(color_));
  }
  // Graphic controls in z-order, each through its own clipped context.
  for (int i = 0; i < ControlCount(); ++i) {
    // Windowed children are skipped, as their native widgets show them.
    auto* control = dynamic_cast<TGraphicControl*>(Controls(i));
    if (control == nullptr || !control->Visible()) continue;
    // A pending area of 0 to 50 and a control at 40 to 90 leave 40 to 50 to paint.
    RECT clip = Intersect(region, control->BoundsRect());
    if (IsEmpty(clip)) continue;
    SurfaceContext ctx(surface_, control->FormOrigin(), clip);
    TWMPaint message;
    message.Msg = WM_PAINT;
    message.DC = ctx.dc;
    control->Dispatch(message);
  }
}

void TCustomForm::Present(const RECT& rect) {
  RECT clipped = Intersect(rect, ClientRect());
  if (window_ && !IsEmpty(clipped)) window_->Present(clipped);
}

TControl* TCustomForm::GraphicControlAt(int x, int y) {
  // Goes backwards through the paint order, so the control painted last, on top, is found first.
  // Right and bottom are exclusive: left 10 with width 20 covers x 10 to 29.
  for (int i = ControlCount() - 1; i >= 0; --i) {
    TControl* c = Controls(i);
    if (dynamic_cast<TGraphicControl*>(c) == nullptr || !c->Visible()) continue;
    const RECT b = c->BoundsRect();
    if (x >= b.left && x < b.right && y >= b.top && y < b.bottom) return c;
  }
  return nullptr;
}

std::intptr_t TCustomForm::HitTest(POINT screen) {
  TWMNCHitTest hit;
  hit.Msg = WM_NCHITTEST;
  hit.XPos = screen.x;
  hit.YPos = screen.y;
  // The answer comes through Dispatch, so a derived form can change it.
  Dispatch(hit);
  return hit.Result;
}

void TCustomForm::SurfaceMouseDown(TMouseButton button, int x, int y) {
  if (!enabled_) return;
  const POINT screen = ClientToScreen({x, y});
  const std::intptr_t result = HitTest(screen);
  if (result == HTCAPTION) {
    // Only the left button starts a move; any press on a caption area stops here and reaches no
    // control.
    if (button == TMouseButton::mbLeft && Application != nullptr && Application->Backend())
      Application->Backend()->StartWindowMove(*this, screen);
    return;
  }
  if (result != HTCLIENT) return;
  if (TControl* c = GraphicControlAt(x, y)) {
    // Handlers get control coordinates: a press at x 45 on a control at left 40 arrives as 5.
    c->MouseDown(button, x - c->Left(), y - c->Top());
  } else {
    MouseDown(button, x, y);
  }
}

void TCustomForm::SurfaceMouseUp(TMouseButton button, int x, int y) {
  if (!enabled_) return;
  const POINT screen = ClientToScreen({x, y});
  if (HitTest(screen) != HTCLIENT) return;
  // Chosen by where the button is released, which need not be the control that got the press.
  TControl* target = GraphicControlAt(x, y);
  if (target == nullptr) target = this;
  POINT o = target == this ? POINT{0, 0} : POINT{target->Left(), target->Top()};
  target->MouseUp(button, x - o.x, y - o.y);
  // The menu request follows the MouseUp handler and uses the screen point taken before it ran.
  if (button == TMouseButton::mbRight) target->ContextPopup(screen);
}

void TCustomForm::WindowMoved(int left, int top) {
  // The native window has already moved, so the position is stored without Changed, which would
  // sync it back to the window.
  left_ = left;
  top_ = top;
}

}  // namespace vcl
