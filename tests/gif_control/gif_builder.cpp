#include "tests/gif_control/gif_builder.h"

#include <algorithm>

namespace gif_test {

namespace {

void Word(std::vector<std::uint8_t>& out, int value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// Size bits of a colour table holding `count` entries: 2^(bits + 1) >= count.
int TableBits(std::size_t count) {
  int bits = 0;
  while ((std::size_t{2} << bits) < count) ++bits;
  return bits;
}

void Table(std::vector<std::uint8_t>& out, const std::vector<std::uint32_t>& colours) {
  const std::size_t entries = std::size_t{2} << TableBits(colours.size());
  for (std::size_t i = 0; i < entries; ++i) {
    const std::uint32_t c = i < colours.size() ? colours[i] : 0;
    out.push_back(static_cast<std::uint8_t>(c >> 16));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
    out.push_back(static_cast<std::uint8_t>(c));
  }
}

// Minimum code size 8, so every code is 9 bits wide: a clear code comes
// before the table could grow past 511 entries.
void ImageData(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& pixels) {
  constexpr int kClear = 256;
  constexpr int kEnd = 257;
  constexpr std::size_t kRun = 250;
  std::vector<std::uint8_t> bytes;
  std::uint32_t acc = 0;
  int bits = 0;
  auto code = [&](int c) {
    acc |= static_cast<std::uint32_t>(c) << bits;
    bits += 9;
    while (bits >= 8) {
      bytes.push_back(static_cast<std::uint8_t>(acc & 0xFF));
      acc >>= 8;
      bits -= 8;
    }
  };
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    if (i % kRun == 0) code(kClear);
    code(pixels[i]);
  }
  if (pixels.empty()) code(kClear);
  code(kEnd);
  if (bits > 0) bytes.push_back(static_cast<std::uint8_t>(acc & 0xFF));

  out.push_back(8);
  for (std::size_t at = 0; at < bytes.size(); at += 255) {
    const std::size_t n = std::min<std::size_t>(255, bytes.size() - at);
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
               bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  out.push_back(0);
}

}  // namespace

std::vector<std::uint8_t> BuildGif(const GifRecipe& recipe) {
  std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
  Word(out, recipe.width);
  Word(out, recipe.height);
  const bool global = !recipe.globalPalette.empty();
  out.push_back(
      static_cast<std::uint8_t>(global ? 0x80 | TableBits(recipe.globalPalette.size()) : 0));
  out.push_back(0);  // background colour index
  out.push_back(0);  // aspect ratio
  if (global) Table(out, recipe.globalPalette);
  if (recipe.loopCount) {
    const std::uint8_t app[] = {0x21, 0xFF, 11,  'N', 'E', 'T', 'S', 'C',
                                'A',  'P',  'E', '2', '.', '0', 3,   1};
    out.insert(out.end(), std::begin(app), std::end(app));
    Word(out, *recipe.loopCount);
    out.push_back(0);
  }
  for (const FrameRecipe& f : recipe.frames) {
    if (f.control) {
      out.insert(out.end(), {0x21, 0xF9, 4});
      const int transparent = f.transparentIndex >= 0 ? 1 : 0;
      out.push_back(static_cast<std::uint8_t>(((f.disposal & 7) << 2) | transparent));
      Word(out, f.delayCs);
      out.push_back(static_cast<std::uint8_t>(std::max(f.transparentIndex, 0)));
      out.push_back(0);
    }
    out.push_back(0x2C);
    Word(out, f.left);
    Word(out, f.top);
    Word(out, f.width);
    Word(out, f.height);
    const bool local = !f.localPalette.empty();
    out.push_back(static_cast<std::uint8_t>(local ? 0x80 | TableBits(f.localPalette.size()) : 0));
    if (local) Table(out, f.localPalette);
    ImageData(out, f.pixels);
  }
  out.push_back(0x3B);
  return out;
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
