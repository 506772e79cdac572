/*
 * Serialises a recipe into GIF bytes in stream order: header and screen, global table, loop
 * extension, then each frame's control, descriptor, local table and image data. Table sizes are
 * derived once per palette and must agree between the flags byte and the table that follows.
 */
#include "tests/gif_control/gif_builder.h"

#include "tests/support/gif_bytes.h"

namespace gif_test {

namespace {

using testing_support::CodeStream;
using testing_support::GifBytes;

// Size bits of a colour table holding `count` entries: 2^(bits + 1) >= count.
int TableBits(std::size_t count) {
  // Five colours give bits = 2, a table of 8; 256 give 7.
  int bits = 0;
  while ((std::size_t{2} << bits) < count) ++bits;
  return bits;
}

void Table(GifBytes& out, const std::vector<std::uint32_t>& colours) {
  out.Colors(colours, 2 << TableBits(colours.size()));
}

// Minimum code size 8, so every code is 9 bits wide: a clear code comes
// before the table could grow past 511 entries.
void ImageData(GifBytes& out, const std::vector<std::uint8_t>& pixels) {
  // After a clear the first free code is 258, and 250 codes add at most 249 entries, up to 506.
  constexpr std::size_t kRun = 250;
  CodeStream codes(8);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    if (i % kRun == 0) {
      codes.Clear().Raw(pixels[i]);
    } else {
      codes.Code(pixels[i]);
    }
  }
  if (pixels.empty()) codes.Clear();
  out.Raw(testing_support::ImageData(8, codes.End().bytes()));
}

}  // namespace

std::vector<std::uint8_t> BuildGif(const GifRecipe& recipe) {
  GifBytes out;
  const bool global = !recipe.globalPalette.empty();
  out.Header().Screen(recipe.width, recipe.height,
                      global ? 0x80 | TableBits(recipe.globalPalette.size()) : 0);
  if (global) Table(out, recipe.globalPalette);
  // Tests presence, not value, so a count of 0 is still written.
  if (recipe.loopCount) out.Netscape(*recipe.loopCount);
  for (const FrameRecipe& f : recipe.frames) {
    // The control extension applies to the image after it, so it precedes the descriptor.
    if (f.control) out.Control(f.disposal, f.delayCs, f.transparentIndex);
    const bool local = !f.localPalette.empty();
    out.Descriptor(f.left, f.top, f.width, f.height,
                   local ? 0x80 | TableBits(f.localPalette.size()) : 0);
    if (local) Table(out, f.localPalette);
    ImageData(out, f.pixels);
  }
  return out.Trailer().bytes();
}

FrameRecipe SolidFrame(int left, int top, int width, int height, std::uint8_t index) {
  FrameRecipe f;
  f.left = left;
  f.top = top;
  f.width = width;
  f.height = height;
  f.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), index);
  return f;
}

}  // namespace gif_test
