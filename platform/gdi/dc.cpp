// Device contexts: memory, screen and surface DCs, object selection,
// attributes, viewport origin and clipping, live counts.
#include <algorithm>
#include <cstdint>

#include "platform/gdi/clip.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/saturate.h"

namespace gdi::detail {
namespace {

// Raised in GetDC and lowered in EndDc, so that LiveObjects can tell screen DCs from the others in
// the one table.
long g_screenDcs = 0;

// Counts the new DC as a user of the stock palette, which EndDc undoes. Marks on the bitmap are
// left to the caller: CreateSurfaceDC raises surfaceUsers itself.
HDC NewDc(DcKind kind, HBITMAP bitmap) {
  auto dc = Dcs().New();
  dc->kind = kind;
  dc->bitmap = bitmap;
  dc->palette = StockPalette();
  FindPalette(dc->palette)->selections++;
  return HDC(Dcs().Add(std::move(dc)));
}

// Releases what a DC holds and removes it.
void EndDc(HDC handle, Dc& dc) {
  if (Bitmap* bitmap = FindBitmap(dc.bitmap)) {
    if (dc.kind == DcKind::kMemory && !bitmap->stock) bitmap->selectedInto = 0;
    if (dc.kind == DcKind::kSurface) bitmap->surfaceUsers--;
  }
  if (Palette* palette = FindPalette(dc.palette)) palette->selections--;
  if (dc.kind == DcKind::kScreen) g_screenDcs--;
  // Last, since dc is read up to here.
  Dcs().Remove(handle.value);
}

}  // namespace
}  // namespace gdi::detail

using namespace gdi::detail;
using gdi::Saturate;

HDC CreateCompatibleDC(HDC dc) {
  // A null dc is accepted; any other handle must be a live DC, though nothing is taken from it.
  if (dc && FindDc(dc) == nullptr) return nullptr;
  return NewDc(DcKind::kMemory, StockBitmap());
}

// Ends memory and surface DCs; a surface DC may go through ReleaseDC as well, which turns down
// only memory DCs.
BOOL DeleteDC(HDC handle) {
  Dc* dc = FindDc(handle);
  if (dc == nullptr || dc->kind == DcKind::kScreen) return FALSE;  // screen: ReleaseDC
  EndDc(handle, *dc);
  return TRUE;
}

HDC GetDC(HWND wnd) {
  if (wnd) return nullptr;  // window DCs come from the vcl layer
  HDC dc = NewDc(DcKind::kScreen, nullptr);
  g_screenDcs++;
  return dc;
}

int ReleaseDC(HWND, HDC handle) {
  Dc* dc = FindDc(handle);
  if (dc == nullptr || dc->kind == DcKind::kMemory) return 0;  // memory: DeleteDC
  EndDc(handle, *dc);
  return 1;
}

HBITMAP SelectObject(HDC handle, HBITMAP bitmapHandle) {
  Dc* dc = FindDc(handle);
  Bitmap* bitmap = FindBitmap(bitmapHandle);
  if (dc == nullptr || bitmap == nullptr || dc->kind != DcKind::kMemory) return nullptr;
  const HBITMAP previous = dc->bitmap;
  // Has to come before the in-use test below, which would refuse a bitmap for being selected into
  // this very DC.
  if (previous == bitmapHandle) return previous;
  if (!bitmap->stock) {
    // One DC at a time; a form surface drawn by surface DCs is in use too.
    if (bitmap->selectedInto != 0 || bitmap->surfaceUsers != 0) return nullptr;
    bitmap->selectedInto = handle.value;
  }
  // Reached only once nothing can fail any more, so a refused call leaves the DC and both bitmaps
  // as they were.
  if (Bitmap* old = FindBitmap(previous); old != nullptr && !old->stock) old->selectedInto = 0;
  dc->bitmap = bitmapHandle;
  return previous;
}

COLORREF SetTextColor(HDC handle, COLORREF color) {
  Dc* dc = FindDc(handle);
  if (dc == nullptr) return CLR_INVALID;
  const COLORREF previous = dc->textColor;
  // The top byte is dropped: 0x02FF8040 is kept as 0x00FF8040. A stored colour therefore never
  // equals CLR_INVALID, the failure result.
  dc->textColor = color & 0x00FFFFFFu;
  return previous;
}

COLORREF GetTextColor(HDC handle) {
  const Dc* dc = FindDc(handle);
  return dc == nullptr ? CLR_INVALID : dc->textColor;
}

COLORREF SetBkColor(HDC handle, COLORREF color) {
  Dc* dc = FindDc(handle);
  if (dc == nullptr) return CLR_INVALID;
  const COLORREF previous = dc->bkColor;
  dc->bkColor = color & 0x00FFFFFFu;
  return previous;
}

COLORREF GetBkColor(HDC handle) {
  const Dc* dc = FindDc(handle);
  return dc == nullptr ? CLR_INVALID : dc->bkColor;
}

int SetStretchBltMode(HDC handle, int mode) {
  Dc* dc = FindDc(handle);
  if (dc == nullptr || mode < BLACKONWHITE || mode > HALFTONE) return 0;
  const int previous = dc->stretchMode;
  dc->stretchMode = mode;
  return previous;
}

int GetStretchBltMode(HDC handle) {
  const Dc* dc = FindDc(handle);
  return dc == nullptr ? 0 : dc->stretchMode;
}

BOOL SetViewportOrgEx(HDC handle, int x, int y, POINT* previous) {
  Dc* dc = FindDc(handle);
  if (dc == nullptr) return FALSE;
  if (previous != nullptr) *previous = dc->origin;
  // The clip rectangle is kept in device coordinates and does not move with the origin.
  dc->origin = POINT{x, y};
  return TRUE;
}

BOOL GetViewportOrgEx(HDC handle, POINT* origin) {
  const Dc* dc = FindDc(handle);
  if (dc == nullptr || origin == nullptr) return FALSE;
  *origin = dc->origin;
  return TRUE;
}

// Gives the visible area in logical coordinates: an unclipped 100 x 80 bitmap with its origin at
// (10, 20) yields (-10, -20, 90, 60).
int GetClipBox(HDC handle, RECT* rect) {
  const Dc* dc = FindDc(handle);
  if (dc == nullptr || rect == nullptr) return RGN_ERROR;
  Box box = DeviceClip(*dc);
  if (box.Empty()) {
    *rect = RECT{};
    return NULLREGION;
  }
  *rect = RECT{Saturate(box.left - dc->origin.x), Saturate(box.top - dc->origin.y),
               Saturate(box.right - dc->origin.x), Saturate(box.bottom - dc->origin.y)};
  return SIMPLEREGION;
}

// The rectangle is moved by the origin in force now and can only narrow the clip: with origin x 10
// and a clip of 0..40, a request for 0..50 becomes 10..60 and leaves 10..40.
int IntersectClipRect(HDC handle, int left, int top, int right, int bottom) {
  Dc* dc = FindDc(handle);
  if (dc == nullptr) return RGN_ERROR;
  Box box{std::int64_t{left} + dc->origin.x, std::int64_t{top} + dc->origin.y,
          std::int64_t{right} + dc->origin.x, std::int64_t{bottom} + dc->origin.y};
  if (dc->clipped) {
    box = Intersect(box, {dc->clip.left, dc->clip.top, dc->clip.right, dc->clip.bottom});
  }
  // Disjoint or reversed rectangles become one empty form. As clipped is set all the same, nothing
  // is visible until SelectClipRgn lifts the clip.
  if (box.Empty()) box = {0, 0, 0, 0};
  dc->clipped = true;
  dc->clip = RECT{Saturate(box.left), Saturate(box.top), Saturate(box.right), Saturate(box.bottom)};
  // Judged with the bitmap's bounds too: a non-empty clip wholly outside the bitmap gives
  // NULLREGION, as does any clip on a screen DC.
  return DeviceClip(*dc).Empty() ? NULLREGION : SIMPLEREGION;
}

int SelectClipRgn(HDC handle, std::nullptr_t) {
  Dc* dc = FindDc(handle);
  if (dc == nullptr) return RGN_ERROR;
  dc->clipped = false;
  dc->clip = RECT{};
  return DeviceClip(*dc).Empty() ? NULLREGION : SIMPLEREGION;
}

namespace gdi {

HDC CreateSurfaceDC(HBITMAP surface) {
  Bitmap* bitmap = FindBitmap(surface);
  // A bitmap still on the zero pages gets pixels of its own at the first
  // drawing, as any other.
  if (bitmap == nullptr || bitmap->stock || bitmap->Format() != 32 || bitmap->selectedInto != 0 ||
      !(bitmap->Unwritten() || MakeDirect(*bitmap))) {
    return nullptr;
  }
  // Several surface DCs may share a bitmap, hence a count. While it is not zero SelectObject
  // refuses the bitmap, just as a selected bitmap is refused above.
  bitmap->surfaceUsers++;
  return NewDc(DcKind::kSurface, surface);
}

HBITMAP CurrentBitmap(HDC handle) {
  const Dc* dc = FindDc(handle);
  return dc == nullptr ? HBITMAP() : dc->bitmap;
}

DcBitmap CurrentBitmapState(HDC handle) {
  const Dc* dc = FindDc(handle);
  if (dc == nullptr) return {};
  const Bitmap* bitmap = FindBitmap(dc->bitmap);
  // A screen DC ends here, with a null bitmap and a default state.
  if (bitmap == nullptr) return {dc->bitmap, {}};
  return {dc->bitmap, {bitmap->width, bitmap->height, bitmap->Format(), bitmap->version}};
}

ObjectCounts LiveObjects() {
  ObjectCounts counts;
  counts.screenDcs = g_screenDcs;
  // The table holds DCs of every kind: 5 entries with 2 screen DCs among them give 3 here.
  counts.dcs = static_cast<long>(Dcs().Size()) - g_screenDcs;
  counts.bitmaps = LiveBitmapCount();
  counts.palettes = LivePaletteCount();
  return counts;
}

}  // namespace gdi
