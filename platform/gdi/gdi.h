// Software 2-D raster API with the names and meaning of the Windows-style GDI
// the GIF control was written against. One GUI thread; not thread-safe.
//
// Pixel formats:
//  - colour bitmaps: 32 bits per pixel, one uint32_t 0x00RRGGBB per pixel
//    (bytes B, G, R, 0 in memory); the top byte is always 0, so white is
//    0x00FFFFFF and black 0;
//  - monochrome bitmaps: 1 bit per pixel, rows packed most significant bit
//    first, each row padded to 32 bits; 1 is white, 0 black.
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = unsigned int;
using BOOL = int;
using COLORREF = DWORD;  // 0x00BBGGRR

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

// Typed handle: distinct kinds do not convert into each other; 0 is "none".
template <class Tag>
struct GdiHandle {
  std::uintptr_t value = 0;
  constexpr GdiHandle() = default;
  constexpr GdiHandle(std::nullptr_t) {}
  constexpr explicit GdiHandle(std::uintptr_t v) : value(v) {}
  // Allows the customary `HDC dc = 0;` and `GetDC(0)`.
  constexpr GdiHandle(int zero) : value(static_cast<std::uintptr_t>(zero)) {}
  constexpr explicit operator bool() const { return value != 0; }
  friend constexpr bool operator==(GdiHandle a, GdiHandle b) = default;
};

using HDC = GdiHandle<struct HdcTag>;
using HBITMAP = GdiHandle<struct HbitmapTag>;
using HPALETTE = GdiHandle<struct HpaletteTag>;
using HWND = GdiHandle<struct HwndTag>;

struct POINT {
  LONG x = 0;
  LONG y = 0;
};

struct RECT {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
};

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
         (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>(c >> 8); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>(c >> 16); }

// Raster operations (D destination, S source).
inline constexpr DWORD SRCCOPY = 0x00CC0020;     // D = S
inline constexpr DWORD SRCAND = 0x008800C6;      // D = D & S
inline constexpr DWORD SRCINVERT = 0x00660046;   // D = D ^ S
inline constexpr DWORD DSTANDNOTSRC = 0x00220326;  // D = D & ~S (DSna)
inline constexpr DWORD BLACKNESS = 0x00000042;   // D = 0
inline constexpr DWORD WHITENESS = 0x00FF0062;   // D = all ones

// Stretch modes.
inline constexpr int BLACKONWHITE = 1;
inline constexpr int WHITEONBLACK = 2;
inline constexpr int COLORONCOLOR = 3;

inline constexpr DWORD CBM_INIT = 0x04;
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;  // colour getters/setters on a bad DC
inline constexpr UINT GDI_ERROR = 0xFFFFFFFF;        // RealizePalette on a bad DC
inline constexpr int RGN_ERROR = 0;                  // clip calls on a bad DC
inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr DWORD BI_RGB = 0;

#pragma pack(push, 1)
struct BITMAPINFOHEADER {
  DWORD biSize = 0;
  LONG biWidth = 0;
  LONG biHeight = 0;  // negative: rows top-down
  WORD biPlanes = 0;
  WORD biBitCount = 0;
  DWORD biCompression = 0;
  DWORD biSizeImage = 0;
  LONG biXPelsPerMeter = 0;
  LONG biYPelsPerMeter = 0;
  DWORD biClrUsed = 0;
  DWORD biClrImportant = 0;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
  BYTE rgbBlue = 0;
  BYTE rgbGreen = 0;
  BYTE rgbRed = 0;
  BYTE rgbReserved = 0;
};

// A header with room for a full 256-entry colour table: the 1064-byte block.
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[256];
};
static_assert(sizeof(BITMAPINFO) == 1064);

struct PALETTEENTRY {
  BYTE peRed = 0;
  BYTE peGreen = 0;
  BYTE peBlue = 0;
  BYTE peFlags = 0;
};

// palPalEntry holds palNumEntries entries; the block may be longer than the
// declared one entry (8 + 4 × count bytes).
struct LOGPALETTE {
  WORD palVersion = 0;
  WORD palNumEntries = 0;
  PALETTEENTRY palPalEntry[1];
};
#pragma pack(pop)

// --- device contexts ---------------------------------------------------------
// A memory DC starts with a 1 × 1 monochrome bitmap selected, text colour
// black, background colour white, stretch mode BLACKONWHITE, no clipping
// beyond its bitmap, viewport origin (0, 0).
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
// Screen DC for GetDC(0); window DCs come from the vcl layer (gdi::CreateSurfaceDC).
HDC GetDC(HWND wnd);
int ReleaseDC(HWND wnd, HDC dc);

// --- bitmaps -----------------------------------------------------------------
// Compatible with a window or screen DC: 32-bit colour. With a memory DC: the
// format of the bitmap selected in it. Width or height 0 gives a 1 × 1
// monochrome bitmap, as the platform did. Null when over the memory bound.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// planes 1, bitsPerPixel 1 (monochrome) or 32 (colour); bits may be null
// (zero-filled), else rows in the bitmap's own format.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
// A bitmap compatible with `dc` from an 8-bit or 1-bit DIB (top-down or
// bottom-up, rows padded to 4 bytes, colour table of biClrUsed entries, 0
// meaning 2^bitcount; indices beyond the table give black).
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);
// With bits null: fills the header (biWidth, biHeight positive, biPlanes 1,
// biBitCount 32 or 1, biSizeImage) and returns nonzero. Otherwise copies
// `lines` rows starting at `start` as 32-bit BGRX (biBitCount must be 32;
// biHeight < 0 top-down, > 0 bottom-up) and returns the rows copied (0 on
// failure). A bitmap selected into a DC may be read.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info,
              UINT usage);

// --- palettes ----------------------------------------------------------------
HPALETTE CreatePalette(const LOGPALETTE* palette);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
UINT RealizePalette(HDC dc);
// Copies up to `count` entries from `start`; returns how many (with entries
// null: the palette's size). 0 for an invalid handle.
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);

// --- objects -----------------------------------------------------------------
// Returns the bitmap it replaces; null (and nothing changes) when the bitmap
// is selected into another DC, or its format cannot go into this DC.
HBITMAP SelectObject(HDC dc, HBITMAP bitmap);
// Fails (FALSE) for a bitmap still selected into a DC.
BOOL DeleteObject(HBITMAP bitmap);
// Fails (FALSE) for a palette still selected into a DC.
BOOL DeleteObject(HPALETTE palette);

// --- attributes --------------------------------------------------------------
COLORREF SetTextColor(HDC dc, COLORREF color);  // returns the previous one
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetStretchBltMode(HDC dc, int mode);  // returns the previous one
int GetStretchBltMode(HDC dc);
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL GetViewportOrgEx(HDC dc, POINT* origin);
// Clip rectangle in logical coordinates (origin applied), intersected with the
// current one.
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
// Removes the clip rectangle (only the bitmap's bounds remain).
int SelectClipRgn(HDC dc, std::nullptr_t);
// Current clip box in logical coordinates; returns NULLREGION (1) when empty,
// SIMPLEREGION (2) otherwise.
int GetClipBox(HDC dc, RECT* rect);
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;

// --- blits -------------------------------------------------------------------
// All clipped to the destination bitmap, the destination DC's clip rectangle
// and the source bitmap; negative origins are normal.
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop);
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy,
                int swidth, int sheight, DWORD rop);

// --- the layer's own, beyond the platform ------------------------------------
namespace gdi {

// A DC that draws into `surface` (a 32-bit bitmap, not selected anywhere) and
// behaves like a window DC: bitmaps compatible with it are 32-bit colour.
// The bitmap must outlive the DC. Used for the form surfaces.
HDC CreateSurfaceDC(HBITMAP surface);

// Live objects per kind, for leak checks.
struct ObjectCounts {
  long dcs = 0;       // memory and surface DCs
  long screenDcs = 0;  // GetDC(0) not yet released
  long bitmaps = 0;
  long palettes = 0;
  friend bool operator==(const ObjectCounts&, const ObjectCounts&) = default;
};
ObjectCounts LiveObjects();

// Direct access to a bitmap's pixels (tests, the backends presenting a form
// surface, and DIB conversion). Null when the handle is not a live bitmap.
struct BitmapView {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;  // 1 or 32
  std::size_t stride = 0;  // bytes per row
  std::uint8_t* bits = nullptr;
};
BitmapView ViewBitmap(HBITMAP bitmap);
// The bitmap currently selected into (or drawn by) a DC; null for the screen DC.
HBITMAP CurrentBitmap(HDC dc);
// The palette currently selected into a DC (the stock default at first).
HPALETTE CurrentPalette(HDC dc);

}  // namespace gdi
