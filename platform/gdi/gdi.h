// Software 2-D raster API with the names and meaning of the Windows-style GDI
// the GIF control was written against. One GUI thread; not thread-safe.
//
// Handles: values come from one process-wide counter shared by all kinds and
// are never reused, so a stale handle is simply invalid: every call on it
// fails (0 / FALSE / null / CLR_INVALID / RGN_ERROR). Stock objects (the 1 x 1
// monochrome bitmap every memory DC starts with, the default palette) are
// shared, never counted, and deleting them is a no-op that returns TRUE. The
// stock bitmap reads as black and drawing into it changes nothing.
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
  friend bool operator==(const POINT&, const POINT&) = default;
};

struct RECT {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
  friend bool operator==(const RECT&, const RECT&) = default;
};

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
         (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) {
  return static_cast<BYTE>(c);
}
constexpr BYTE GetGValue(COLORREF c) {
  return static_cast<BYTE>(c >> 8);
}
constexpr BYTE GetBValue(COLORREF c) {
  return static_cast<BYTE>(c >> 16);
}

// Raster operations (D destination, S source).
inline constexpr DWORD SRCCOPY = 0x00CC0020;       // D = S
inline constexpr DWORD SRCAND = 0x008800C6;        // D = D & S
inline constexpr DWORD SRCINVERT = 0x00660046;     // D = D ^ S
inline constexpr DWORD DSTANDNOTSRC = 0x00220326;  // D = D & ~S (DSna)
inline constexpr DWORD BLACKNESS = 0x00000042;     // D = 0
inline constexpr DWORD WHITENESS = 0x00FF0062;     // D = all ones

// Stretch modes.
inline constexpr int BLACKONWHITE = 1;
inline constexpr int WHITEONBLACK = 2;
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;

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
// beyond its bitmap, viewport origin (0, 0), the stock palette selected.
// `dc` may be 0, the screen, a surface or a memory DC; null when invalid.
HDC CreateCompatibleDC(HDC dc);
// Ends a memory or surface DC; its bitmap is unselected (and stays alive), so
// is its palette. FALSE for the screen DC (ReleaseDC ends it).
BOOL DeleteDC(HDC dc);
// Screen DC for GetDC(0): it has no pixels (blits to or from it do nothing
// and return FALSE; its clip box is empty), bitmaps compatible with it are
// 32-bit colour. Null for any other window: window DCs come from the vcl
// layer (gdi::CreateSurfaceDC).
HDC GetDC(HWND wnd);
// Ends a screen or surface DC (1); 0 for a memory DC or an invalid handle.
int ReleaseDC(HWND wnd, HDC dc);

// --- bitmaps -----------------------------------------------------------------
// Compatible with a window or screen DC: 32-bit colour. With a memory DC: the
// format of the bitmap selected in it. Width or height 0 gives a 1 × 1
// monochrome bitmap, as the platform did. Null when over the memory bound.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// planes 1, bitsPerPixel 1 (monochrome) or 32 (colour); bits may be null
// (zero-filled), else rows in the bitmap's own format (mono rows padded to 32
// bits; colour pixels have their top byte cleared). Width or height 0 gives a
// 1 × 1 monochrome bitmap; negative sizes fail.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
// A bitmap compatible with `dc` from an 8-bit or 1-bit DIB (top-down or
// bottom-up, rows padded to 4 bytes, colour table of biClrUsed entries, 0
// meaning 2^bitcount; indices beyond the table give black). 4, 24 and 32-bit
// BI_RGB DIBs are read too. `dc` 0 means the screen; a memory DC gives its
// selected bitmap's format (monochrome for a fresh one: a colour becomes
// white when its luminance (77 R + 150 G + 29 B) / 256 is at least 128).
// `header` gives the bitmap's size, info->bmiHeader the bits' layout (their
// overlap is converted; the colour table follows info's header at biSize
// bytes). Without CBM_INIT the bitmap is zero-filled. Null on a bad header,
// CBM_INIT without bits or info, usage other than DIB_RGB_COLORS, an invalid
// dc, or the memory bound.
// A colour bitmap initialised from a 1, 4 or 8-bit DIB that covers it keeps
// the indices, one byte a pixel, with the DIB's colour table (held once for
// all bitmaps of an equal table; a picture whose 32-bit pixels would take no
// more is kept plain); every blit,
// stretch, GetDIBits and view reads it through that table, so it holds the
// same 32-bit pixels as any colour bitmap. A SRCCOPY of such a bitmap over
// the whole of another colour bitmap (not a surface) makes that one hold the
// indices too. The first call that draws into
// it, or views it, makes it a plain 32-bit bitmap (which the memory bound
// must then hold; refused, that call fails and nothing changes).
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);
// With bits null: fills the header (biWidth, biHeight positive, biPlanes 1,
// biBitCount 32 or 1, biCompression BI_RGB, biSizeImage) and returns the
// height. Otherwise copies `lines` scan lines starting at `start` as 32-bit
// BGRX (biBitCount must be 32, biWidth and |biHeight| the bitmap's; biHeight
// < 0 top-down, > 0 bottom-up, scan lines counted from the top or the bottom
// accordingly; row k of `bits` receives scan line start + k; mono bitmaps
// come out black and white) and returns the rows copied (0 on failure: an
// invalid handle, biSize below 40, a bad header, usage other than
// DIB_RGB_COLORS). A bitmap selected into a DC may be read. `dc` may be 0.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info,
              UINT usage);

// --- palettes ----------------------------------------------------------------
// Null for no entries. A palette may be selected into several DCs at once;
// SelectPalette returns the previous one (the stock default at first).
// RealizePalette returns 0 (true colour: no pixel ever changes), GDI_ERROR
// for an invalid DC.
HPALETTE CreatePalette(const LOGPALETTE* palette);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
UINT RealizePalette(HDC dc);
// Copies up to `count` entries from `start`; returns how many (with entries
// null: the palette's size). 0 for an invalid handle.
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);

// --- objects -----------------------------------------------------------------
// Returns the bitmap it replaces (the bitmap itself when it is already
// selected there); null (and nothing changes) when the bitmap is selected
// into another DC or is a surface drawn by a surface DC, or `dc` is not a
// memory DC (the screen and surface DCs select no bitmap). The stock bitmap
// may be in any number of DCs.
HBITMAP SelectObject(HDC dc, HBITMAP bitmap);
// Fails (FALSE) for a bitmap still selected into a DC or drawn by a surface
// DC. Releases its bytes from the memory budget.
BOOL DeleteObject(HBITMAP bitmap);
// Fails (FALSE) for a palette still selected into a DC.
BOOL DeleteObject(HPALETTE palette);

// --- attributes --------------------------------------------------------------
// Colours are kept as 0x00BBGGRR (a top byte is dropped); CLR_INVALID for an
// invalid DC. SetStretchBltMode takes 1 to 4 (0 and no change otherwise).
COLORREF SetTextColor(HDC dc, COLORREF color);  // returns the previous one
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetStretchBltMode(HDC dc, int mode);  // returns the previous one
int GetStretchBltMode(HDC dc);
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL GetViewportOrgEx(HDC dc, POINT* origin);
// Clip rectangle in logical coordinates (origin applied), intersected with the
// current one. The clip is kept in device coordinates, so a later viewport
// origin does not move it. Returns NULLREGION or SIMPLEREGION for the clip
// within the bitmap.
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
// and the source bitmap; negative origins are normal. The source DC's
// viewport origin applies to (sx, sy); its clip rectangle does not. Raster
// operations: SRCCOPY, SRCAND, SRCINVERT, DSTANDNOTSRC, BLACKNESS, WHITENESS
// (any other code fails, drawing nothing); BLACKNESS and WHITENESS ignore the
// source, which may be 0. Format conversion: a mono source into a colour
// destination gives the destination DC's text colour for 0 and background
// colour for 1; a colour source into a mono destination gives 1 where the
// pixel equals the source DC's background colour. Source and destination may
// be the same bitmap, overlapping (the source is read as it was before).
// Width or height <= 0 draws nothing and returns TRUE (BitBlt, PatBlt).
// PatBlt takes only BLACKNESS and WHITENESS (there are no brushes).
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop);
// StretchBlt, per axis on the unclipped rectangles (device coordinates):
// destination pixel D0 + i takes the source pixels
//   [S0 + floor(i * sExt / dExt), S0 + floor((i + 1) * sExt / dExt))
// when the axis shrinks in BLACKONWHITE (ANDed) or WHITEONBLACK (ORed) mode,
// else the one pixel S0 + floor(i * sExt / dExt) (growing repeats pixels;
// COLORONCOLOR). HALFTONE between colour bitmaps: where an axis shrinks,
// destination pixel D0 + i covers the source interval
// [S0 + i * sExt / dExt, S0 + (i + 1) * sExt / dExt) and is the mean of the
// source pixels it meets, each weighed by the length it covers (per
// channel, rounded; the part of the area inside the source bitmap); where
// an axis grows or keeps its size it maps as COLORONCOLOR. HALFTONE from or
// into a mono bitmap is COLORONCOLOR. The destination DC's mode applies. Pixels are combined in
// the source's format, then converted and applied as by BitBlt. Clipping
// never changes the mapping; source pixels outside the source bitmap are not
// read, and a destination pixel with none inside is left as it was. Equal
// sizes are exactly BitBlt. Negative extents (mirroring) are not supported:
// FALSE. A zero destination extent draws nothing (TRUE); a zero source extent
// with a source raster operation fails (FALSE).
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int swidth,
                int sheight, DWORD rop);

// --- the layer's own, beyond the platform ------------------------------------
namespace gdi {

// A DC that draws into `surface` (a 32-bit bitmap, not selected anywhere) and
// behaves like a window DC: bitmaps compatible with it are 32-bit colour.
// The bitmap must outlive the DC (deleting it fails while a surface DC draws
// into it); several surface DCs may draw into one surface. Ended by DeleteDC
// or ReleaseDC. Null for an invalid, monochrome or selected bitmap. Used for
// the form surfaces: SetViewportOrgEx + IntersectClipRect paint a control at
// its origin, clipped to its rectangle; GetClipBox reads the clip back in
// control coordinates.
HDC CreateSurfaceDC(HBITMAP surface);

// Exactly BitBlt(dst, x, y, width, height, mask, mx, my, SRCAND) followed by
// BitBlt(dst, x, y, width, height, colour, cx, cy, SRCINVERT): the pair that
// lays a premultiplied picture over what lies there. A mono mask and a
// colour source into a colour destination that both cover the same clipped
// rectangle go in one pass over the destination; anything else is done as
// the two calls. TRUE when both would return TRUE.
BOOL MaskedXorBlt(HDC dst, int x, int y, int width, int height, HDC mask, int mx, int my,
                  HDC colour, int cx, int cy);

// A frame laid into a composite: a colour image and, unless `mask` is 0,
// its mono mask (white where transparent). Exactly these calls, with
// `picture` and `pictureMask` read as fresh memory DCs holding them would
// read them (origin (0, 0), white background; 0 reads as the 1 x 1
// monochrome bitmap such a DC starts with), P and M here:
//   pictureMask 0 (an opaque frame):
//     PatBlt(mask, x, y, width, height, BLACKNESS);
//     BitBlt(image, x, y, width, height, P, 0, 0, SRCCOPY);
//   else (a transparent frame, black where pictureMask is white):
//     BitBlt(mask, x, y, width, height, M, 0, 0, SRCAND);
//     MaskedXorBlt(image, x, y, width, height, M, 0, 0, P, 0, 0);
// the calls into `mask` left out when it is 0. When both destinations take
// the same pixels of the frame, the mask and the colours go in one pass over
// the rows. TRUE when every call would return TRUE.
BOOL ComposeFrameBlt(HDC image, HDC mask, int x, int y, int width, int height, HBITMAP picture,
                     HBITMAP pictureMask);

// A premultiplied picture (colour, black where transparent) and its mask
// (mono, white where transparent) at the same place and size, stretched
// together onto dst: each destination pixel becomes, per channel, rounded,
//   average(colour) + (1 - coverage) x itself
// over its source area as HALFTONE maps it (coverage: the opaque part of the
// area), the picture flattened over what was there and then averaged. A
// colour destination whose DC has black text and a white background takes
// this in one pass; anything else is done as StretchBlt of the mask with
// SRCAND and of the colour with SRCINVERT in the DC's mode. TRUE when drawn.
BOOL MaskedAverageBlt(HDC dst, int x, int y, int width, int height, HDC mask, HDC colour, int sx,
                      int sy, int swidth, int sheight);

// CreateDIBitmap(dc, &info->bmiHeader, CBM_INIT, block, info, DIB_RGB_COLORS)
// for a top-down DIB whose rows are `block`, which the call takes over: a
// block of `bytes` from gdi::AllocateBlock, reserved against the memory bound
// (vcl::TBuffer::Release gives one). An 8-bit DIB that the bitmap keeps as
// indices keeps the block itself, not a copy, and so does a 1-bit one of
// black and white for a monochrome bitmap (a mask: its rows' padding bits
// are cleared in place); otherwise the block is freed and its bytes
// released once the bitmap is made.
HBITMAP CreateDIBitmapTaking(HDC dc, const BITMAPINFO* info, std::uint8_t* block,
                             std::size_t bytes);

// CreateDIBitmap and CreateDIBitmapTaking for a bitmap of the format a DC
// would give, without one: 32 (the screen's) or 1 (a fresh memory DC's).
// Null for any other.
HBITMAP CreateDIBitmapAs(int bitsPerPixel, const BITMAPINFOHEADER* header, DWORD init,
                         const void* bits, const BITMAPINFO* info, UINT usage);
HBITMAP CreateDIBitmapTakingAs(int bitsPerPixel, const BITMAPINFO* info, std::uint8_t* block,
                               std::size_t bytes);

// Whether every pixel of the bitmap selected into memory DC `dc` within
// the rectangle (cut to the bitmap; none left: true) is `colour`, black or
// white for a monochrome bitmap. Reads in place: an indexed bitmap stays
// indexed, and the version stays. False for a DC without a bitmap of its own.
bool AreaIs(HDC dc, int x, int y, int width, int height, COLORREF colour);

// Live objects per kind, for leak checks.
struct ObjectCounts {
  long dcs = 0;        // memory and surface DCs
  long screenDcs = 0;  // GetDC(0) not yet released
  long bitmaps = 0;
  long palettes = 0;
  friend bool operator==(const ObjectCounts&, const ObjectCounts&) = default;
};
ObjectCounts LiveObjects();

// Direct access to a bitmap's pixels (tests, the backends presenting a form
// surface, and DIB conversion). Null when the handle is not a live bitmap.
// The view may be written through, so it moves the bitmap's version on.
struct BitmapView {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;    // 1 or 32
  std::size_t stride = 0;  // bytes per row
  std::uint8_t* bits = nullptr;
};
// Null bits also when an indexed bitmap cannot be made 32-bit.
BitmapView ViewBitmap(HBITMAP bitmap);
// The same for reading only (presenting a surface, checks): it leaves the
// version alone.
struct BitmapReadView {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  std::size_t stride = 0;
  const std::uint8_t* bits = nullptr;
};
BitmapReadView ReadBitmapView(HBITMAP bitmap);
// Whether a colour bitmap still holds the indices of the DIB it was made
// from, a byte a pixel: either view makes it 32-bit from then on, so a
// caller that only reads it and keeps nothing takes GetDIBits instead.
bool HoldsIndices(HBITMAP bitmap);
// A bitmap's shape and a version that changes whenever its pixels may have
// changed: on every drawing call into it (PatBlt, BitBlt, StretchBlt) and
// every ViewBitmap of it, never on reading it (as a source, through
// ReadBitmapView). Lets a caller keep results derived from the pixels. All
// 0 for an invalid handle.
struct BitmapState {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  std::uint64_t version = 0;
  friend bool operator==(const BitmapState&, const BitmapState&) = default;
};
BitmapState GetBitmapState(HBITMAP bitmap);
// What a bitmap of a kind and size holds against the memory bound, in
// bytes (a side of 0 makes the 1 x 1 monochrome bitmap; 0 for a negative
// side). kIndexedDib: a colour bitmap from a DIB of at most 8 bits, as
// CreateDIBitmap keeps it, with its table (at most: the table may be shared).
enum class BitmapKind { kMonochrome, kColor, kIndexedDib };
std::uint64_t BitmapBytes(BitmapKind kind, std::int64_t width, std::int64_t height);

// The bitmap currently selected into (or drawn by) a DC; null for the screen DC.
HBITMAP CurrentBitmap(HDC dc);
// That bitmap and its GetBitmapState in one look-up: what a caller keeping
// a stamp of a DC's pixels reads around each drawing. All 0 for none.
struct DcBitmap {
  HBITMAP bitmap;
  BitmapState state;
};
DcBitmap CurrentBitmapState(HDC dc);
// The palette currently selected into a DC (the stock default at first).
HPALETTE CurrentPalette(HDC dc);

}  // namespace gdi
