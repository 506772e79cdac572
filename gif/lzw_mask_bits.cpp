#include "gif/lzw_mask_bits.h"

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

}  // namespace gif
