// Colours, fonts, canvases and bitmaps over the gdi layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/vcl/classes.h"

namespace vcl {

// 0x00BBGGRR, or a system colour (top byte 0xFF) resolved by ColorToRGB.
using TColor = std::int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;

// System colours: 0xFF000000 | index, as the platform numbers them.
inline constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000);
inline constexpr TColor clBackground = clSystemColor | 1;
inline constexpr TColor clMenu = clSystemColor | 4;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clBtnFace = clSystemColor | 15;
inline constexpr TColor clBtnShadow = clSystemColor | 16;
inline constexpr TColor clBtnText = clSystemColor | 18;
inline constexpr TColor clBtnHighlight = clSystemColor | 20;

// System colour table; a backend may replace entries with the desktop's.
void SetSystemColor(int index, COLORREF rgb);
COLORREF ColorToRGB(TColor color);

enum class TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

struct TFont {
  std::string Name = "MS Sans Serif";
  int Height = -11;  // negative: pixel height of the characters
  TColor Color = clWindowText;
  unsigned Style = 0;  // TFontStyle bits
};

// A drawing surface; Handle() makes a device context on first use.
class TCanvas : public TPersistent {
 public:
  ~TCanvas() override;
  HDC Handle();
  // Takes a context made elsewhere (not owned), or 0 to drop it.
  void SetHandle(HDC dc);
  bool HandleAllocated() const { return handle_ != 0; }
  // The clip box of the context in the canvas's own coordinates.
  RECT ClipRect();

 protected:
  // Makes handle_ (and sets owned_ when the canvas must free it).
  virtual void CreateHandle() {}
  // Frees a context the canvas made itself.
  virtual void FreeHandle() {}
  HDC handle_ = 0;
  bool owned_ = false;
};

class TBitmap;

// The canvas of a TBitmap: a memory context holding the bitmap.
class TBitmapCanvas : public TCanvas {
 public:
  explicit TBitmapCanvas(TBitmap* bitmap) : bitmap_(bitmap) {}
  ~TBitmapCanvas() override;
  // Deselects the bitmap and frees the context (before the handle changes).
  void FreeContext();

 protected:
  void CreateHandle() override;
  void FreeHandle() override { FreeContext(); }

 private:
  TBitmap* bitmap_;
  HBITMAP old_ = 0;
};

// The entries of a palette not made yet, shared by the bitmaps of one
// colour table.
using TPaletteEntries = std::shared_ptr<const std::vector<PALETTEENTRY>>;

// A new logical palette of the entries; none (0) for no entries or more
// than 256.
HPALETTE CreatePaletteOf(std::span<const PALETTEENTRY> entries);

// A device-dependent bitmap with its palette. It owns both handles.
class TBitmap : public TPersistent {
 public:
  TBitmap();
  ~TBitmap() override;
  // From a pool: a load's frames make and free two each.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;

  // The bitmap's handle; 0 while it is empty (a side of 0).
  HBITMAP Handle() const { return handle_; }
  // Takes ownership of `bitmap`, freeing the one held before.
  void SetHandle(HBITMAP bitmap);
  // Gives the handle up without freeing it; the bitmap is then empty.
  HBITMAP ReleaseHandle();
  // The palette; one given as entries is made at the first call.
  HPALETTE Palette() const;
  void SetPalette(HPALETTE palette);
  // The palette becomes one of `entries`, made only when it is asked for
  // (Palette, ReleasePalette): a frame's mostly never is. The one held goes.
  void SetPaletteEntries(TPaletteEntries entries);
  HPALETTE ReleasePalette();

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Each makes a new bitmap of the new size (compatible with the screen, or
  // monochrome); the old picture is not kept. Raises EOutOfMemory when the
  // bitmap cannot be made.
  void SetWidth(int width);
  void SetHeight(int height);
  void SetSize(int width, int height);
  bool Monochrome() const { return monochrome_; }
  void SetMonochrome(bool monochrome);

  TCanvas* Canvas() { return &canvas_; }

 private:
  void Recreate();
  void FreeHandleOnly();
  HBITMAP handle_ = 0;
  mutable HPALETTE palette_ = 0;
  mutable TPaletteEntries paletteEntries_;  // while palette_ is not made
  int width_ = 0;
  int height_ = 0;
  bool monochrome_ = false;
  TBitmapCanvas canvas_;
};

// Fills a rectangle of a context with a solid colour.
void FillSolidRect(HDC dc, const RECT& rect, COLORREF color);

}  // namespace vcl
