/*
 * Keeps the composite, its mask and the background copy, and works out how few pixels a paint has
 * to redo. Changes noted on the composite are mapped to a target rectangle by ChangedTarget, and
 * Holds tells whether the scratch is still good outside it. ShowBuffer then copies that rectangle,
 * or the whole buffer when the canvas no longer matches the last copy's stamp.
 */
#include "gif/control_buffers.h"

#include <algorithm>

namespace {

using TKind = TOffscreenBuffer::TKind;

HBITMAP BitmapOf(HDC dc) {
  return dc ? gdi::CurrentBitmap(dc) : HBITMAP();
}

bool Empty(const RECT& r) {
  return r.left >= r.right || r.top >= r.bottom;
}

// Whether `buffer` holds a monochrome bitmap of width x height.
bool HoldsMonochrome(const TOffscreenBuffer& buffer, int width, int height) {
  // The depth is asked of the selected bitmap, since the buffer's own size says nothing about it.
  if (!buffer || buffer.Width() != width || buffer.Height() != height) return false;
  const gdi::BitmapState state = gdi::GetBitmapState(gdi::CurrentBitmap(buffer));
  return state.width == width && state.height == height && state.bitsPerPixel == 1;
}

}  // namespace

bool TControlBuffers::MakeImage(HDC reference, int width, int height) {
  // Cleared before the attempt, so a failed Make leaves no claim about the old composite either.
  RestoredFrame = 0;
  return Image.Make(reference, width, height, TKind::kCompatible);
}

bool TControlBuffers::MakeMask(HDC reference, int width, int height, bool wanted) {
  // A mask of the size wanted is made white in place: a new one is too.
  if (!wanted || !HoldsMonochrome(Mask, width, height)) {
    Mask.Release();
    if (!wanted) return true;
    if (!Mask.Make(reference, width, height, TKind::kMonochrome)) return false;
  }
  PatBlt(Mask, 0, 0, width, height, WHITENESS);
  return true;
}

void TControlBuffers::Release() {
  RestoredFrame = 0;
  paint_.ReleaseScratch();
  Back.Release();
  Mask.Release();
  Image.Release();
}

bool TControlBuffers::PrepareBackground(HDC canvas, int width, int height) {
  if (Back == 0 || width != BackWidth || height != BackHeight) {
    // Zeroed first, so that after a failed Make the size test sends the next call back here.
    BackWidth = 0;
    BackHeight = 0;
    if (Back.Make(canvas, width, height, TKind::kCompatible)) {
      BackWidth = width;
      BackHeight = height;
      BitBlt(Back, 0, 0, width, height, canvas, 0, 0, SRCCOPY);
    }
  }
  return static_cast<bool>(Back);
}

void TControlBuffers::GrabBackground(HDC canvas, const RECT& clip) {
  if (!Back) return;
  BitBlt(Back, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top, canvas,
         clip.left, clip.top, SRCCOPY);
}

RECT TControlBuffers::ChangedTarget(int w, int h, int imageWidth, int imageHeight,
                                    bool stretched) const {
  const RECT& box = paint_.Changes.Box();
  if (Empty(box)) return RECT{};
  if (stretched) {
    const TAxisRange cols = StretchedRange(box.left, box.right, imageWidth, w);
    const TAxisRange rows = StretchedRange(box.top, box.bottom, imageHeight, h);
    return RECT{static_cast<LONG>(cols.first), static_cast<LONG>(rows.first),
                static_cast<LONG>(cols.last), static_cast<LONG>(rows.last)};
  }
  // Clamped to image and target: a box of 10 to 120 in an image 100 wide, shown 80 wide, gives 10
  // to 80. A box wholly outside comes out with left >= right, which callers take as empty.
  return RECT{std::max<LONG>(box.left, 0), std::max<LONG>(box.top, 0),
              std::min<LONG>({box.right, imageWidth, w}),
              std::min<LONG>({box.bottom, imageHeight, h})};
}

bool TControlBuffers::Holds(TPaintKey& key) const {
  if (key.OverBackground()) {
    // Written into the caller's key, which RecomposeScratch then stores through Composed.
    key.back = BitmapOf(Back);
    key.backState = gdi::GetBitmapState(key.back);
  }
  key.buffer = BitmapOf(Scratch());
  return paint_.Holds(key, Image, Mask);
}

void TControlBuffers::ShowBuffer(HDC canvas, HDC buffer, int x, int y, int w, int h,
                                 const RECT* changed) {
  TCanvasStamp stamp{};
  stamp.surface = BitmapOf(canvas);
  stamp.buffer = BitmapOf(buffer);
  stamp.surfaceState = gdi::GetBitmapState(stamp.surface);
  GetViewportOrgEx(canvas, &stamp.origin);
  GetClipBox(canvas, &stamp.clip);
  // BitBlt turns a monochrome source into these two colours, so they are part of the stamp.
  stamp.text = GetTextColor(canvas);
  stamp.back = GetBkColor(canvas);
  stamp.x = x;
  stamp.y = y;
  stamp.width = w;
  stamp.height = h;
  RECT r{0, 0, w, h};
  if (changed != nullptr && paint_.CanvasHolds(stamp)) r = *changed;
  if (!Empty(r)) {
    BitBlt(canvas, x + r.left, y + r.top, r.right - r.left, r.bottom - r.top, buffer, r.left, r.top,
           SRCCOPY);
  }
  // Stamped even when nothing was copied, as the canvas is then already up to date.
  paint_.Copied(stamp);
}
