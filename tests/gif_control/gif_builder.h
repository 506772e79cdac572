// Recipes of hand-made animations whose composed frames are known pixel by
// pixel, laid out by the shared GIF byte builder (tests/support). Image data
// is written as literal LZW codes (a clear code before the table would
// widen), so any decoder reads it back exactly.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace gif_test {

struct FrameRecipe {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  // Colour indices, rows top first; width × height of them.
  std::vector<std::uint8_t> pixels;
  // Written into the graphic control extension as it stands (4 to 7 too).
  int disposal = 0;
  int delayCs = 0;                          // hundredths of a second
  int transparentIndex = -1;                // -1: no transparent colour
  bool control = true;                      // false: no graphic control extension at all
  std::vector<std::uint32_t> localPalette;  // 0xRRGGBB; empty: none
};

struct GifRecipe {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> globalPalette;  // 0xRRGGBB, 2, 4, ... 256 entries; empty: none
  std::optional<int> loopCount;              // a looping extension with this count
  std::vector<FrameRecipe> frames;
};

std::vector<std::uint8_t> BuildGif(const GifRecipe& recipe);

// A frame of one colour index over its whole rectangle.
FrameRecipe SolidFrame(int left, int top, int width, int height, std::uint8_t index);

}  // namespace gif_test
