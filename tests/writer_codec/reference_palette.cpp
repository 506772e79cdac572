/*
 * Maps BGRX pixels to palette indices by linear search, numbering colours in the order the stored
 * rows first meet them. Palette and ColorCount carry over between calls, so later frames can share
 * one table.
 */
#include "tests/writer_codec/reference_palette.h"

namespace writer_codec {

bool TReferencePalette::BuildPalette(int Width, int Height, std::span<const std::uint8_t> Bits,
                                     bool Interlaced, std::uint32_t TransparentColor,
                                     std::span<std::uint8_t> Target) {
  // Stays set if a 257th colour ends the call early; both successful exits replace it with gsOk.
  Status = gsPalette;
  const std::uint8_t tr = TransparentColor & 0xFF;
  const std::uint8_t tg = (TransparentColor >> 8) & 0xFF;
  const std::uint8_t tb = (TransparentColor >> 16) & 0xFF;
  bool found = false;
  if (Width <= 0 || Height <= 0) {
    Status = gsOk;
    return true;
  }
  int y = 0;
  int x = 0;
  int pass = 1;
  std::size_t src = 0;
  std::size_t dst = 0;
  for (;;) {
    const std::uint8_t b = Bits[src];
    const std::uint8_t g = Bits[src + 1];
    const std::uint8_t r = Bits[src + 2];
    int index = -1;
    for (int i = 0; i < ColorCount; ++i) {
      if (Palette[i][0] == r && Palette[i][1] == g && Palette[i][2] == b) {
        index = i;
        break;
      }
    }
    if (index < 0) {
      ColorCount = ColorCount + 1;
      if (ColorCount > 256) return false;
      Palette[ColorCount - 1] = {r, g, b};
      index = ColorCount - 1;
    }
    Target[dst++] = static_cast<std::uint8_t>(index);
    // Only the first match in a call sets TransIndex; without one, the earlier values stay.
    if (!found && Palette[index][0] == tr && Palette[index][1] == tg && Palette[index][2] == tb) {
      TransIndex = static_cast<std::uint8_t>(index);
      TransFound = true;
      found = true;
    }
    src += 4;
    x = x + 1;
    if (x < Width) continue;
    x = 0;
    if (!Interlaced) {
      y = y + 1;
      if (y >= Height) break;
    } else {
      y = y + (pass <= 2 ? 8 : pass == 3 ? 4 : 2);
      // Loops because short pictures have empty passes. With Height 3, row 0 is followed by 8 and
      // 4, both outside, then by row 2 in pass 3 and row 1 in pass 4.
      while (y >= Height && pass < 5) {
        pass = pass + 1;
        y = pass == 2 ? 4 : pass == 3 ? 2 : 1;
      }
      if (pass == 5) break;
      src = static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) * 4;
    }
  }
  Status = gsOk;
  return true;
}

}  // namespace writer_codec
