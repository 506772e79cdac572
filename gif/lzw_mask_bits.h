// Sets the mask bits of the pixels of one row whose index equals the transparent index; the
// first pixel of the row is bit 7 of the row's first byte.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gif {

namespace mask_detail {

// Byte with its bits in reverse order: pixel j of a group of 8 goes to bit 7 - j.
inline constexpr std::array<std::uint8_t, 256> kReversed = [] {
  std::array<std::uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    int r = 0;
    for (int b = 0; b < 8; ++b) r |= ((i >> b) & 1) << (7 - b);
    t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(r);
  }
  return t;
}();

}  // namespace mask_detail

// For any processor; SetMaskBits picks a wider build where the processor has one.
inline void SetMaskBitsBaseline(const std::uint8_t* row, int from, int to, std::uint8_t* maskRow,
                                std::uint8_t transparentIndex) {
  int x = from;
  for (; x < to && (x & 7) != 0; ++x) {
    if (row[x] == transparentIndex) maskRow[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
  }
#if defined(__SSE2__)
  const __m128i pattern = _mm_set1_epi8(static_cast<char>(transparentIndex));
  for (; x + 16 <= to; x += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
    const auto bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, pattern)));
    maskRow[x >> 3] |= mask_detail::kReversed[bits & 0xFF];
    maskRow[(x >> 3) + 1] |= mask_detail::kReversed[bits >> 8];
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    const std::uint64_t pattern = 0x0101010101010101ULL * transparentIndex;
    for (; x + 8 <= to; x += 8) {
      std::uint64_t w;
      std::memcpy(&w, row + x, sizeof w);
      const std::uint64_t d = w ^ pattern;
      // Top bit of each byte set exactly where the byte of d is zero.
      const std::uint64_t zero = ~(((d & kLow7) + kLow7) | d | kLow7);
      // Byte j's flag (bit 8j + 7) goes to bit 7 - j of the mask byte; the partial products
      // never meet, so nothing carries.
      maskRow[x >> 3] |= static_cast<std::uint8_t>(((zero >> 7) * 0x8040201008040201ULL) >> 56);
    }
  }
  for (; x < to; ++x) {
    if (row[x] == transparentIndex) maskRow[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
  }
}

void SetMaskBits(const std::uint8_t* row, int from, int to, std::uint8_t* maskRow,
                 std::uint8_t transparentIndex);

// The same for the first `pixels` pixels of a run of rows `width` pixels apart (the last row
// may be partial), whose mask rows are `maskStride` bytes apart and still zero. The run's
// buffer holds at least `height` whole rows, `height` the rows the pixels reach.
void SetMaskBitsOfRun(const std::uint8_t* run, int width, int pixels, std::uint8_t* mask,
                      int maskStride, std::uint8_t transparentIndex);

}  // namespace gif
