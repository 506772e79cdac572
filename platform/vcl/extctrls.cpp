/*
 * Implements a timer driven by the message loop and a bevel drawn as one-pixel lines. The timer
 * registers with the application and keeps only its next due time; it runs no clock of its own,
 * and Fire must be called from outside. The bevel picks two colours from its style and places them
 * according to its shape.
 */
#include "platform/vcl/extctrls.h"

#include <algorithm>

#include "platform/vcl/application.h"

namespace vcl {

// --- TTimer ---

TTimer::TTimer(TComponent* owner) : TComponent(owner) {
  // A new timer is enabled at 1000 ms, but Running stays false until OnTimer is assigned.
  if (Application != nullptr) Application->RegisterTimer(this);
  Restart();
}

TTimer::~TTimer() {
  // Tells a Fire still on the stack that the timer is gone, so its guard leaves the members alone.
  if (freedWhileFiring_ != nullptr) *freedWhileFiring_ = true;
  if (Application != nullptr) Application->UnregisterTimer(this);
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Restart();
}

void TTimer::SetInterval(unsigned interval) {
  if (interval == interval_) return;
  interval_ = interval;
  Restart();
}

void TTimer::Restart() {
  std::uint64_t now = Application != nullptr ? Application->Now() : 0;
  // At now = 5000 an interval of 1000 gives 6000, while an interval of 3 is raised to 10 and gives
  // 5010.
  due_ = now + std::max(interval_, kMinimumInterval);
}

void TTimer::Fire() {
  // The next period starts now; a late tick is not made up for.
  Restart();
  if (!OnTimer) return;
  // The handler may free the timer: it runs from a copy, and the guard
  // touches the timer only if it still lives.
  TNotifyEvent handler = OnTimer;
  struct Firing {
    TTimer* timer;
    bool freed = false;
    ~Firing() {
      if (freed) return;
      timer->firing_ = false;
      timer->freedWhileFiring_ = nullptr;
    }
  } firing{this};
  // Makes Running false, so a nested loop inside the handler does not fire this timer again. The
  // guard resets it even when the handler raises.
  firing_ = true;
  freedWhileFiring_ = &firing.freed;
  handler(this);
}

// --- TBevel ---

TBevel::TBevel(TComponent* owner) : TGraphicControl(owner) {}

void TBevel::SetShape(TBevelShape shape) {
  if (shape == shape_) return;
  shape_ = shape;
  Invalidate();
}

void TBevel::SetStyle(TBevelStyle style) {
  if (style == bevelStyle_) return;
  bevelStyle_ = style;
  Invalidate();
}

namespace {
// Top and left edges in `first`, bottom and right in `second`.
void BevelRect(HDC dc, int left, int top, int right, int bottom, COLORREF first, COLORREF second) {
  // Right and bottom name the last pixel column and row, hence the + 1 below. The top-right and
  // bottom-left corners take the second colour.
  FillSolidRect(dc, {left, top, right, top + 1}, first);
  FillSolidRect(dc, {left, top, left + 1, bottom}, first);
  FillSolidRect(dc, {left, bottom, right + 1, bottom + 1}, second);
  FillSolidRect(dc, {right, top, right + 1, bottom}, second);
}
}  // namespace

void TBevel::Paint() {
  HDC dc = Canvas()->Handle();
  COLORREF shadow = ColorToRGB(clBtnShadow);
  COLORREF light = ColorToRGB(clBtnHighlight);
  // Lowered puts the shadow on the top and left; raised swaps the two colours.
  COLORREF first = bevelStyle_ == TBevelStyle::bsLowered ? shadow : light;
  COLORREF second = bevelStyle_ == TBevelStyle::bsLowered ? light : shadow;
  int w = Width();
  int h = Height();
  switch (shape_) {
    case TBevelShape::bsBox:
      BevelRect(dc, 0, 0, w - 1, h - 1, first, second);
      break;
    case TBevelShape::bsFrame:
      // Two outlines one pixel apart form the frame. The second colour goes down first, so the
      // first colour wins where they cross.
      BevelRect(dc, 1, 1, w - 1, h - 1, second, second);
      BevelRect(dc, 0, 0, w - 2, h - 2, first, first);
      break;
    case TBevelShape::bsTopLine:
      FillSolidRect(dc, {0, 0, w, 1}, first);
      FillSolidRect(dc, {0, 1, w, 2}, second);
      break;
    case TBevelShape::bsBottomLine:
      // Uses the last two rows: at height 40 these are rows 38 and 39.
      FillSolidRect(dc, {0, h - 2, w, h - 1}, first);
      FillSolidRect(dc, {0, h - 1, w, h}, second);
      break;
    case TBevelShape::bsLeftLine:
      FillSolidRect(dc, {0, 0, 1, h}, first);
      FillSolidRect(dc, {1, 0, 2, h}, second);
      break;
    case TBevelShape::bsRightLine:
      FillSolidRect(dc, {w - 2, 0, w - 1, h}, first);
      FillSolidRect(dc, {w - 1, 0, w, h}, second);
      break;
    case TBevelShape::bsSpacer:
      break;
  }
}

}  // namespace vcl
