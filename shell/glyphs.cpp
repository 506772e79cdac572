/*
 * Turns character pixel art into bitmaps and icons. LoadBitmap goes through palette indexes and
 * has no transparency, so '_' comes out silver there; the icons go through ToArgb, which keeps it
 * transparent.
 */
#include "shell/glyphs.h"

#include <initializer_list>
#include <vector>

#include "platform/vcl/sysutils.h"

namespace shell {

void LoadBitmap(vcl::TBitmap& bitmap, const TPixelArt& art) {
  // An 8-bit top-down DIB over the 16-colour palette, as a stored glyph is.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = art.width;
  // A negative height means the top row comes first, matching art.rows.
  info.bmiHeader.biHeight = -art.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 8;
  info.bmiHeader.biCompression = BI_RGB;
  info.bmiHeader.biClrUsed = 16;
  for (int i = 0; i < 16; ++i) {
    // The letters must stand in the order PaletteIndex uses: 'R' is stored as 9, so entry 9 must
    // be red.
    std::uint32_t rgb = PaletteRgb("KMGONPT.DRLYBFAW"[i]);
    info.bmiColors[i] = {static_cast<BYTE>(rgb), static_cast<BYTE>(rgb >> 8),
                         static_cast<BYTE>(rgb >> 16), 0};
  }
  // DIB rows are padded to 4 bytes: width 18 gives 20.
  const int stride = (art.width + 3) & ~3;
  std::vector<BYTE> bits(static_cast<std::size_t>(stride) * art.height);
  for (int y = 0; y < art.height; ++y) {
    for (int x = 0; x < art.width; ++x) {
      bits[static_cast<std::size_t>(y) * stride + x] =
          static_cast<BYTE>(PaletteIndex(art.rows[y][x]));
    }
  }

  // The destructor releases the context even when the throw below is taken.
  struct ScreenDC {
    HDC dc = GetDC(0);
    ~ScreenDC() { ReleaseDC(0, dc); }
  } screen;
  HBITMAP handle =
      CreateDIBitmap(screen.dc, &info.bmiHeader, CBM_INIT, bits.data(), &info, DIB_RGB_COLORS);
  if (!handle) throw vcl::EOutOfMemory();
  bitmap.SetHandle(handle);
}

namespace {

vcl::TIcon ToIcon(std::initializer_list<TPixelArt> arts) {
  vcl::TIcon icon;
  for (const TPixelArt& art : arts) icon.Images.push_back({art.width, art.height, ToArgb(art)});
  return icon;
}

}  // namespace

vcl::TIcon ApplicationIcon() {
  return ToIcon({ApplicationIconArt(), ApplicationIconSmallArt()});
}

vcl::TIcon ShutdownBarIcon() {
  return ToIcon({ShutdownBarIconArt(), ShutdownBarIconSmallArt()});
}

}  // namespace shell
