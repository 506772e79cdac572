// Colour to palette index, for the exact palette of at most 256 entries.
// Open addressing on the 24-bit colour; the palette itself keeps the order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace gif {

class TColorHash {
 public:
  // Colours as a pixel holds them: blue | green << 8 | red << 16.
  static constexpr std::uint32_t kNotFound = 0xFFFFFFFF;

  void Clear() { Keys.fill(0); }

  // The slot where Color lives, or the empty slot where it would go.
  std::size_t Slot(std::uint32_t Color) const {
    const std::uint32_t key = Color | kUsed;
    std::size_t s = Hash(Color);
    while (Keys[s] != key && Keys[s] != 0) s = (s + 1) & kMask;
    return s;
  }
  bool Holds(std::size_t slot) const { return Keys[slot] != 0; }
  std::uint8_t IndexAt(std::size_t slot) const { return Index[slot]; }
  void Put(std::size_t slot, std::uint32_t Color, std::uint8_t index) {
    Keys[slot] = Color | kUsed;
    Index[slot] = index;
  }

  std::uint32_t Find(std::uint32_t Color) const {
    const std::size_t s = Slot(Color);
    return Holds(s) ? Index[s] : kNotFound;
  }

 private:
  // 256 colours at most: a load of one eighth keeps nearly every look-up to
  // one probe, and both arrays stay in the first-level cache.
  static constexpr std::size_t kSize = 2048;
  static constexpr std::size_t kMask = kSize - 1;
  static constexpr std::uint32_t kUsed = 0x01000000;

  static std::size_t Hash(std::uint32_t Color) { return (Color * 0x9E3779B1u) >> (32 - 11); }

  std::array<std::uint32_t, kSize> Keys{};
  std::array<std::uint8_t, kSize> Index{};
};

}  // namespace gif
