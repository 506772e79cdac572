/*
 * Resolves colours, fills rectangles and keeps a bitmap, its palette and its drawing context in
 * step. The canvas makes a memory context on the first Handle() call and selects the bitmap into
 * it, so the paths that replace, free or give up the bitmap call FreeContext first. Size and
 * monochrome changes store the new value and go through Recreate, which starts an empty picture. A
 * palette given as entries waits until Palette or ReleasePalette asks for it.
 */
#include "platform/vcl/graphics.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "platform/gdi/cell_pool.h"
#include "platform/vcl/sysutils.h"

namespace vcl {

namespace {
// The classic defaults of the platform's system colours, by index.
std::array<COLORREF, 32> systemColors = [] {
  // Indexes not set below stay 0, which is black.
  std::array<COLORREF, 32> c{};
  c[0] = RGB(0xC0, 0xC0, 0xC0);   // scroll bar
  c[1] = RGB(0x00, 0x80, 0x80);   // desktop background
  c[2] = RGB(0x00, 0x00, 0x80);   // active caption
  c[3] = RGB(0x80, 0x80, 0x80);   // inactive caption
  c[4] = RGB(0xC0, 0xC0, 0xC0);   // menu
  c[5] = RGB(0xFF, 0xFF, 0xFF);   // window
  c[6] = RGB(0x00, 0x00, 0x00);   // window frame
  c[7] = RGB(0x00, 0x00, 0x00);   // menu text
  c[8] = RGB(0x00, 0x00, 0x00);   // window text
  c[9] = RGB(0xFF, 0xFF, 0xFF);   // caption text
  c[15] = RGB(0xC0, 0xC0, 0xC0);  // button face
  c[16] = RGB(0x80, 0x80, 0x80);  // button shadow
  c[17] = RGB(0x80, 0x80, 0x80);  // grey text
  c[18] = RGB(0x00, 0x00, 0x00);  // button text
  c[20] = RGB(0xFF, 0xFF, 0xFF);  // button highlight
  c[21] = RGB(0x00, 0x00, 0x00);  // 3-D dark shadow
  c[22] = RGB(0xDF, 0xDF, 0xDF);  // 3-D light
  return c;
}();
}  // namespace

void SetSystemColor(int index, COLORREF rgb) {
  if (index >= 0 && index < static_cast<int>(systemColors.size())) systemColors[index] = rgb;
}

// clBtnFace is 0xFF00000F: the top byte marks it as a system colour and the low byte gives entry
// 15, by default 0xC0C0C0. An index of 32 or more gives black.
COLORREF ColorToRGB(TColor color) {
  if ((color & clSystemColor) == clSystemColor) {
    int index = color & 0xFF;
    return index < static_cast<int>(systemColors.size()) ? systemColors[index] : 0;
  }
  return static_cast<COLORREF>(color) & 0x00FFFFFF;
}

void FillSolidRect(HDC dc, const RECT& rect, COLORREF color) {
  // A 1 × 1 bitmap of the colour stretched over the rectangle.
  HDC source = CreateCompatibleDC(0);
  // COLORREF keeps red in the low byte, but a 32-bit pixel keeps blue there: red 0x0000FF becomes
  // pixel 0xFF0000.
  std::uint32_t pixel = (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
  HBITMAP dot = CreateBitmap(1, 1, 1, 32, &pixel);
  HBITMAP old = SelectObject(source, dot);
  StretchBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, source, 0, 0,
             1, 1, SRCCOPY);
  // A bitmap cannot be deleted properly while a context holds it, so the old one goes back first.
  SelectObject(source, old);
  DeleteObject(dot);
  DeleteDC(source);
}

HPALETTE CreatePaletteOf(std::span<const PALETTEENTRY> entries) {
  // This limit also keeps the copy below inside the fixed block.
  if (entries.empty() || entries.size() > 256) return 0;
  // The block for the largest table, on the stack.
  alignas(LOGPALETTE) std::array<std::uint8_t, 8 + 4 * 256> block{};
  auto* palette = reinterpret_cast<LOGPALETTE*>(block.data());
  palette->palVersion = 0x300;
  palette->palNumEntries = static_cast<WORD>(entries.size());
  std::memcpy(block.data() + offsetof(LOGPALETTE, palPalEntry), entries.data(),
              entries.size_bytes());
  return CreatePalette(palette);
}

// --- TCanvas ---

TCanvas::~TCanvas() = default;

HDC TCanvas::Handle() {
  if (handle_ == 0) CreateHandle();
  return handle_;
}

void TCanvas::SetHandle(HDC dc) {
  // Setting the same context again changes nothing, not even who owns it.
  if (handle_ == dc) return;
  if (owned_) FreeHandle();
  handle_ = dc;
  owned_ = false;
}

RECT TCanvas::ClipRect() {
  RECT rect{};
  GetClipBox(Handle(), &rect);
  return rect;
}

// --- TBitmapCanvas ---

TBitmapCanvas::~TBitmapCanvas() {
  FreeContext();
}

void TBitmapCanvas::CreateHandle() {
  handle_ = CreateCompatibleDC(0);
  owned_ = true;
  if (bitmap_->Handle()) old_ = SelectObject(handle_, bitmap_->Handle());
}

void TBitmapCanvas::FreeContext() {
  // A context given through SetHandle is left alone. After a free handle_ is 0, so a second call
  // does nothing.
  if (handle_ == 0 || !owned_) return;
  if (old_) SelectObject(handle_, old_);
  old_ = 0;
  DeleteDC(handle_);
  handle_ = 0;
  owned_ = false;
}

// --- TBitmap ---

TBitmap::TBitmap() : canvas_(this) {}

TBitmap::~TBitmap() {
  canvas_.FreeContext();
  FreeHandleOnly();
  if (palette_) DeleteObject(palette_);
}

void* TBitmap::operator new(std::size_t size) {
  return gdi::PoolNew<TBitmap>(size);
}

void TBitmap::operator delete(void* p, std::size_t size) noexcept {
  gdi::PoolDelete<TBitmap>(p, size);
}

void TBitmap::FreeHandleOnly() {
  if (handle_) DeleteObject(handle_);
  handle_ = 0;
}

void TBitmap::SetHandle(HBITMAP bitmap) {
  canvas_.FreeContext();
  // Setting the handle already held must not free it; only the context is dropped and the size
  // read again.
  if (bitmap != handle_) FreeHandleOnly();
  handle_ = bitmap;
  // Its shape only: a view would count as drawing into it.
  const gdi::BitmapState state = gdi::GetBitmapState(bitmap);
  width_ = state.width;
  height_ = state.height;
  monochrome_ = state.bitsPerPixel == 1;
}

HBITMAP TBitmap::ReleaseHandle() {
  canvas_.FreeContext();
  HBITMAP released = handle_;
  handle_ = 0;
  width_ = 0;
  height_ = 0;
  return released;
}

HPALETTE TBitmap::Palette() const {
  if (paletteEntries_) {
    // Nothing is overwritten here, because SetPaletteEntries cleared palette_ first. The entries
    // go even if creation returns 0, so it is not tried again.
    palette_ = CreatePaletteOf(*paletteEntries_);
    paletteEntries_.reset();
  }
  return palette_;
}

void TBitmap::SetPalette(HPALETTE palette) {
  // Waiting entries go before the comparison: with palette_ still 0, SetPalette(0) would otherwise
  // return early and keep them.
  paletteEntries_.reset();
  if (palette == palette_) return;
  if (palette_) DeleteObject(palette_);
  palette_ = palette;
}

void TBitmap::SetPaletteEntries(TPaletteEntries entries) {
  SetPalette(0);
  paletteEntries_ = std::move(entries);
}

HPALETTE TBitmap::ReleasePalette() {
  HPALETTE released = Palette();
  palette_ = 0;
  return released;
}

void TBitmap::SetWidth(int width) {
  if (width == width_) return;
  width_ = width;
  Recreate();
}

void TBitmap::SetHeight(int height) {
  if (height == height_) return;
  height_ = height;
  Recreate();
}

void TBitmap::SetSize(int width, int height) {
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  Recreate();
}

void TBitmap::SetMonochrome(bool monochrome) {
  if (monochrome == monochrome_) return;
  monochrome_ = monochrome;
  Recreate();
}

void TBitmap::Recreate() {
  canvas_.FreeContext();
  FreeHandleOnly();
  // The sides are kept, so on an empty bitmap SetWidth(10) makes nothing and SetHeight(20) then
  // makes 10 × 20.
  if (width_ <= 0 || height_ <= 0) return;
  HBITMAP made = 0;
  if (monochrome_) {
    made = CreateBitmap(width_, height_, 1, 1, nullptr);
  } else {
    HDC screen = GetDC(0);
    made = CreateCompatibleBitmap(screen, width_, height_);
    ReleaseDC(0, screen);
  }
  if (!made) {
    // The old picture is already gone, so the size is cleared to match the empty handle before
    // raising.
    width_ = 0;
    height_ = 0;
    throw EOutOfMemory();
  }
  handle_ = made;
}

}  // namespace vcl
