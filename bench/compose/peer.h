// What every decoder of the compose benchmark does with a file held in
// memory: decode every frame, compose it over the frames before as the file's
// disposal methods say, and hand the composite over as 32-bit pixels.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace compose_bench {

// Frame hashes of a run: one per composite, over its pixels as premultiplied
// 0xAARRGGBB words (a transparent pixel is 0), rows top first.
using THashes = std::vector<std::uint64_t>;

// FNV-1a over the words of a frame, so that peers of different layouts
// compare.
class TFrameHash {
 public:
  void Add(std::uint32_t word) {
    for (int k = 0; k < 4; ++k) {
      hash_ ^= (word >> (8 * k)) & 0xFF;
      hash_ *= 0x100000001b3u;
    }
  }
  std::uint64_t Value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325u;
};

// A peer decodes `file` whole; it returns the frames it composed, or -1 when
// it refused the file or failed in it. With `hashes` it also hashes every
// composite (only then: the timed runs do not hash).
struct TPeer {
  std::string name;
  int (*decode)(std::span<const std::uint8_t> file, THashes* hashes);
};

// The peers built into this program, giflib first; wuffs only when the build
// was given its source.
std::vector<TPeer> Peers();

int GiflibDecode(std::span<const std::uint8_t> file, THashes* hashes);
int StbDecode(std::span<const std::uint8_t> file, THashes* hashes);
int QtDecode(std::span<const std::uint8_t> file, THashes* hashes);
int PixbufDecode(std::span<const std::uint8_t> file, THashes* hashes);
int WuffsDecode(std::span<const std::uint8_t> file, THashes* hashes);

}  // namespace compose_bench
