#include "gif/lzw_mask_bits.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace gif {
namespace {

#if defined(__x86_64__)
// 32 pixels a step: their compare flags, each group of 8 reversed so that one movemask puts
// pixel j of the group in bit 7 - j of its mask byte.
__attribute__((target("avx2"))) void SetMaskBitsAvx2(const std::uint8_t* row, int from, int to,
                                                     std::uint8_t* maskRow,
                                                     std::uint8_t transparentIndex) {
  int x = from;
  for (; x < to && (x & 7) != 0; ++x) {
    if (row[x] == transparentIndex) maskRow[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
  }
  const __m256i pattern = _mm256_set1_epi8(static_cast<char>(transparentIndex));
  const __m256i reverse = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7,
                                           6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
  for (; x + 32 <= to; x += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x));
    const __m256i flags = _mm256_shuffle_epi8(_mm256_cmpeq_epi8(v, pattern), reverse);
    const auto bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(flags));
    std::uint32_t old;
    std::memcpy(&old, maskRow + (x >> 3), sizeof old);
    old |= bits;
    std::memcpy(maskRow + (x >> 3), &old, sizeof old);
  }
  SetMaskBitsBaseline(row, x, to, maskRow, transparentIndex);
}

// A frame's rows back to back: 32 pixels a step from each row's start, the step that passes
// the row's end cut to it, so that a narrow row costs no call and no byte-by-byte loop.
__attribute__((target("avx2"))) void SetMaskBitsOfRunAvx2(const std::uint8_t* run, int width,
                                                          int pixels, std::uint8_t* mask,
                                                          int maskStride,
                                                          std::uint8_t transparentIndex) {
  const __m256i pattern = _mm256_set1_epi8(static_cast<char>(transparentIndex));
  const __m256i reverse = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7,
                                           6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
  const int rows = (pixels + width - 1) / width;
  // Loads past it would leave the buffer: those steps read a copy.
  const std::uint8_t* const bufferEnd = run + static_cast<std::size_t>(rows) * width;
  for (int y = 0; y < rows; ++y) {
    const std::uint8_t* row = run + static_cast<std::size_t>(y) * width;
    std::uint8_t* maskRow = mask + static_cast<std::size_t>(y) * maskStride;
    const int to = std::min(width, pixels - y * width);
    for (int x = 0; x < to; x += 32) {
      __m256i v;
      if (bufferEnd - (row + x) >= 32) {
        v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x));
      } else {
        alignas(32) std::uint8_t tail[32] = {};
        std::memcpy(tail, row + x, static_cast<std::size_t>(bufferEnd - (row + x)));
        v = _mm256_load_si256(reinterpret_cast<const __m256i*>(tail));
      }
      const __m256i flags = _mm256_shuffle_epi8(_mm256_cmpeq_epi8(v, pattern), reverse);
      auto bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(flags));
      const int n = std::min(32, to - x);
      std::uint8_t* out = maskRow + (x >> 3);
      if (n == 32) {
        std::memcpy(out, &bits, sizeof bits);
        continue;
      }
      // Pixel j of the step is bit 7 - (j % 8) of byte j / 8: those past n are low bits.
      for (int k = 0; k < (n + 7) / 8; ++k, bits >>= 8) {
        const int in = std::min(8, n - 8 * k);
        out[k] = static_cast<std::uint8_t>(bits & (0xFF00u >> in));
      }
    }
  }
}

const bool kHasAvx2 = [] {
  __builtin_cpu_init();  // may run before the library's own constructor
  return __builtin_cpu_supports("avx2") != 0;
}();
#endif

}  // namespace

void SetMaskBits(const std::uint8_t* row, int from, int to, std::uint8_t* maskRow,
                 std::uint8_t transparentIndex) {
#if defined(__x86_64__)
  if (kHasAvx2) {
    SetMaskBitsAvx2(row, from, to, maskRow, transparentIndex);
    return;
  }
#endif
  SetMaskBitsBaseline(row, from, to, maskRow, transparentIndex);
}

void SetMaskBitsOfRun(const std::uint8_t* run, int width, int pixels, std::uint8_t* mask,
                      int maskStride, std::uint8_t transparentIndex) {
  if (width <= 0 || pixels <= 0) return;
#if defined(__x86_64__)
  if (kHasAvx2) {
    SetMaskBitsOfRunAvx2(run, width, pixels, mask, maskStride, transparentIndex);
    return;
  }
#endif
  for (int y = 0; y * width < pixels; ++y) {
    SetMaskBitsBaseline(run + static_cast<std::size_t>(y) * width, 0,
                        std::min(width, pixels - y * width),
                        mask + static_cast<std::size_t>(y) * maskStride, transparentIndex);
  }
}

}  // namespace gif
