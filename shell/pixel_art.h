// The program's pictures: the button's glyph and the two icons, drawn in the
// standard 16-colour palette.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace shell {

// One character per pixel, rows top first:
//   K black   M maroon  G green   O olive   N navy    P purple  T teal    . silver
//   D gray    R red     L lime    Y yellow  B blue    F fuchsia A aqua    W white
//   _ transparent (icons only)
struct TPixelArt {
  int width = 0;
  int height = 0;
  std::span<const char* const> rows;
};

// BitBtn1's glyph, 16 x 16, on silver (its bottom-left colour, drawn transparent).
TPixelArt ShutdownGlyphArt();
// The application's icon, 32 x 32, and the same picture drawn at 16 x 16.
TPixelArt ApplicationIconArt();
TPixelArt ApplicationIconSmallArt();
// The shutdown bar's icon, 32 x 32 and 16 x 16.
TPixelArt ShutdownBarIconArt();
TPixelArt ShutdownBarIconSmallArt();

// 0xAARRGGBB per pixel, rows top first; '_' is fully transparent.
std::vector<std::uint32_t> ToArgb(const TPixelArt& art);
// 0x00RRGGBB of a palette character; '_' gives silver.
std::uint32_t PaletteRgb(char pixel);
// Index of a palette character in the standard 16-colour order.
int PaletteIndex(char pixel);

}  // namespace shell
