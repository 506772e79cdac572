/*
 * Walks a GIF's blocks from the screen descriptor on and records where each image's data lies.
 * Extensions are skipped, except that a graphic control's transparency is held until the next
 * image takes it. Pixel data is not decoded.
 */
#include "tests/support/gif_blocks.h"

#include <algorithm>

namespace testing_support {
namespace {

// Passes sub-blocks up to and including the terminator; false when the file ends first.
bool SkipSubBlocks(std::span<const std::uint8_t> f, std::size_t& at) {
  while (at < f.size()) {
    const std::size_t n = f[at++];
    if (n == 0) return true;
    // May step past the end in a cut file; the loop condition then ends the walk with false.
    at += n;
  }
  return false;
}

}  // namespace

std::vector<GifFrame> FindFrames(std::span<const std::uint8_t> f) {
  std::vector<GifFrame> frames;
  if (f.size() < 13) return frames;
  std::size_t at = 13;
  // Three bytes per entry: size bits of 7 give 3 << 8 = 768 bytes.
  if (f[10] & 0x80) at += 3u << ((f[10] & 7) + 1);
  bool transparent = false;
  std::uint8_t transparentIndex = 0;
  while (at < f.size()) {
    const std::uint8_t kind = f[at];
    if (kind == 0x21) {
      if (at + 1 >= f.size()) break;
      const std::uint8_t label = f[at + 1];
      at += 2;
      if (label == 0xF9 && at + 4 < f.size() && f[at] >= 4) {
        transparent = (f[at + 1] & 1) != 0;
        transparentIndex = f[at + 4];
      }
      if (!SkipSubBlocks(f, at)) break;
    } else if (kind == 0x2C) {
      if (at + 10 > f.size()) break;
      const auto u16 = [&](std::size_t i) { return f[at + i] | f[at + i + 1] << 8; };
      const std::uint8_t packed = f[at + 9];
      GifFrame frame{};
      frame.params = {u16(5), u16(7), (packed & 0x40) != 0, transparent, transparentIndex};
      at += 10;
      if (packed & 0x80) at += 3u << ((packed & 7) + 1);
      if (at >= f.size()) break;
      frame.dataOffset = at;
      // A graphic control extension applies to one image only.
      transparent = false;
      transparentIndex = 0;
      ++at;
      const bool whole = SkipSubBlocks(f, at);
      frame.dataEnd = std::min(at, f.size());
      frames.push_back(frame);
      if (!whole) break;
    } else {
      break;
    }
  }
  return frames;
}

}  // namespace testing_support
