// Sets the mask bits of the pixels of one row whose index equals the transparent index; the
// first pixel of the row is bit 7 of the row's first byte.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace gif {

inline void SetMaskBits(const std::uint8_t* row, int from, int to, std::uint8_t* maskRow,
                        std::uint8_t transparentIndex) {
  int x = from;
  for (; x < to && (x & 7) != 0; ++x) {
    if (row[x] == transparentIndex) maskRow[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
  }
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  const std::uint64_t pattern = 0x0101010101010101ULL * transparentIndex;
  for (; std::endian::native == std::endian::little && x + 8 <= to; x += 8) {
    std::uint64_t w;
    std::memcpy(&w, row + x, sizeof w);
    const std::uint64_t d = w ^ pattern;
    // Top bit of each byte set exactly where the byte of d is zero.
    const std::uint64_t zero = ~(((d & kLow7) + kLow7) | d | kLow7);
    if (zero != 0) {
      // Byte j's flag (bit 8j + 7) goes to bit 7 - j of the mask byte; the partial products
      // never meet, so nothing carries.
      maskRow[x >> 3] |= static_cast<std::uint8_t>(((zero >> 7) * 0x8040201008040201ULL) >> 56);
    }
  }
  for (; x < to; ++x) {
    if (row[x] == transparentIndex) maskRow[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
  }
}

}  // namespace gif
