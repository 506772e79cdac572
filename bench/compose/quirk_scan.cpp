/*
 * Walks a GIF's block structure without decompressing pixels, to tell which of the reading quirks
 * named here a file meets and where its images end. Walk moves one offset from the header to the
 * trailer, gathering image boxes, disposals and quirk names, and stops early at a block it cannot
 * pass. QuirksMet adds the checks made on the gathered images; an empty result lets the benchmark
 * compare frame hashes. FirstFrames uses the recorded end offsets to cut a file after a given
 * image.
 */
#include "bench/compose/quirk_scan.h"

#include <algorithm>
#include <cstddef>

namespace compose_bench {
namespace {

int Word(const std::uint8_t* p) {
  return p[0] | p[1] << 8;
}

struct TImage {
  std::size_t start = 0;  // its separator
  std::size_t end = 0;    // after its data's terminator
  int left = 0, top = 0, width = 0, height = 0;
  int disposal = 0;
  bool transparent = false;
};

struct TWalk {
  int screenWidth = 0, screenHeight = 0;
  std::vector<TImage> images;
  std::vector<std::string> quirks;
  void Note(const char* name) {
    if (std::find(quirks.begin(), quirks.end(), name) == quirks.end()) quirks.push_back(name);
  }
};

// Passes sub-blocks and their terminator; false when the data ends first.
bool Skip(std::span<const std::uint8_t> f, std::size_t& p) {
  while (p < f.size()) {
    const std::size_t n = f[p++];
    if (n == 0) return true;
    // A block that runs past the data leaves p beyond the end, so the loop stops and the result is
    // false.
    p += n;
  }
  return false;
}

TWalk Walk(std::span<const std::uint8_t> f) {
  TWalk w;
  if (f.size() < 13) {
    w.Note("cut");
    return w;
  }
  w.screenWidth = Word(&f[6]);
  w.screenHeight = Word(&f[8]);
  // The blocks start after 13 fixed bytes and, when the top bit is set, a global colour table. A
  // flags byte of 0xF7 gives 3 << 8 = 768 table bytes, so p starts at 781.
  std::size_t p = 13 + ((f[10] & 0x80) ? 3u << ((f[10] & 7) + 1) : 0);
  int disposal = 0;
  bool transparent = false;
  for (;;) {
    if (p >= f.size()) {
      w.Note("cut");
      break;
    }
    const std::uint8_t b = f[p];
    if (b == 0x3B) break;
    if (b == 0x21 && p + 1 < f.size()) {
      const std::uint8_t label = f[p + 1];
      if (label == 0xF9) {
        if (p + 8 > f.size()) {
          w.Note("cut");
          break;
        }
        if (f[p + 2] != 4 || f[p + 7] != 0) w.Note("gce-fixed-length");
        disposal = (f[p + 3] >> 2) & 7;
        transparent = f[p + 3] & 1;
        // Starting from the size byte, Skip passes the block whatever its length, even one just
        // noted as a quirk.
        p += 2;
        if (!Skip(f, p)) w.Note("cut");
        continue;
      }
      if (label != 0x01 && label != 0xFE && label != 0xFF) w.Note("unknown-extension-ends");
      p += 2;
      if (!Skip(f, p)) {
        w.Note("cut");
        break;
      }
      continue;
    }
    if (b != 0x2C) {
      w.Note("stray-byte-ends");
      break;
    }
    if (p + 11 > f.size()) {
      w.Note("cut");
      break;
    }
    TImage image;
    image.start = p;
    image.left = Word(&f[p + 1]);
    image.top = Word(&f[p + 3]);
    image.width = Word(&f[p + 5]);
    image.height = Word(&f[p + 7]);
    image.disposal = disposal;
    image.transparent = transparent;
    const std::uint8_t packed = f[p + 9];
    p += 10 + ((packed & 0x80) ? 3u << ((packed & 7) + 1) : 0);
    if (p >= f.size()) {
      w.Note("cut");
      break;
    }
    if (f[p] > 11) w.Note("code-size-above-11");
    ++p;
    const bool whole = Skip(f, p);
    image.end = p;
    w.images.push_back(image);
    if (!whole) {
      w.Note("cut");
      break;
    }
    // A graphic control block applies to the next image only.
    disposal = 0;
    transparent = false;
  }
  return w;
}

}  // namespace

std::vector<std::string> QuirksMet(std::span<const std::uint8_t> file) {
  TWalk w = Walk(file);
  if (w.images.size() > 256) w.Note("at-most-256-images");
  bool anyTransparent = false;
  for (const TImage& i : w.images) {
    if (i.left + i.width > w.screenWidth || i.top + i.height > w.screenHeight)
      w.Note("image-widened");
    if (i.disposal > 3) w.Note("disposal-above-3");
    if (i.width == 0 || i.height == 0) w.Note("zero-sized-frame");
    anyTransparent |= i.transparent;
  }
  // Without a mask buffer, pixels that no frame covers, or that a disposal
  // uncovers, are black where others leave them transparent.
  if (!anyTransparent && !w.images.empty()) {
    const TImage& first = w.images.front();
    bool uncovered = first.left != 0 || first.top != 0 || first.width < w.screenWidth ||
                     first.height < w.screenHeight || first.disposal == 3;
    // Disposal 3 counts on the first image alone: there it brings back the empty canvas, while
    // later it brings back one already judged.
    for (const TImage& i : w.images) uncovered |= i.disposal >= 2 && i.disposal != 3;
    if (uncovered) w.Note("mask-only-if-transparent");
  }
  return w.quirks;
}

std::vector<std::uint8_t> FirstFrames(std::span<const std::uint8_t> file, int frames) {
  const TWalk w = Walk(file);
  if (w.images.size() <= static_cast<std::size_t>(frames)) return {file.begin(), file.end()};
  // A later image was found, so this end lies inside the file. frames must be at least 1.
  std::vector<std::uint8_t> cut(file.begin(), file.begin() + w.images[frames - 1].end);
  cut.push_back(0x3B);
  return cut;
}

}  // namespace compose_bench
