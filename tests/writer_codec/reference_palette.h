// Palette extraction in its plain, slow form: a linear search of the palette
// per pixel and the row walk of the interlace passes, pixel by pixel.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "gif/gif_status.h"

namespace writer_codec {

struct TReferencePalette {
  std::array<std::array<std::uint8_t, 3>, 256> Palette{};
  int ColorCount = 0;
  std::uint8_t TransIndex = 255;  // of the one frame walked per call
  bool TransFound = false;
  std::uint8_t Status = gsOk;

  // Writes Width * Height indices into Target (fewer on an overflow).
  bool BuildPalette(int Width, int Height, std::span<const std::uint8_t> Bits, bool Interlaced,
                    std::uint32_t TransparentColor, std::span<std::uint8_t> Target);
};

}  // namespace writer_codec
