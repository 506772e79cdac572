// The summing kernels of area averaging: rows weighed in 16-bit lanes the
// compiler vectorises, columns with a pixel's four channels in one SSE2
// vector. Compiled with -O3, built for AVX2 too (x86-64 only, as the
// layer's other SSE2 kernels).
#include "platform/gdi/kernels_average.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/simd.h"

#include <emmintrin.h>

namespace gdi::kernels {
namespace {

// A term: the channel times 128 times w / 2^15, the high half of a 16-bit
// multiply.
GDI_INLINE std::uint16_t Term(std::uint8_t channel, std::uint16_t w) {
  const auto high = static_cast<std::uint16_t>(channel << 8);
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(high) * w >> 16);
}

// Two rows a pass over v, each pass a loop the compiler vectorises (high
// halves of 16-bit multiplies); GCC's unroll-and-jam would fuse the row
// loop into the pixel loop and leave it scalar.
#if defined(__GNUC__) && !defined(__clang__)
#define GDI_NO_JAM __attribute__((optimize("no-loop-unroll-and-jam")))
#else
#define GDI_NO_JAM
#endif

GDI_KERNEL GDI_NO_JAM void WeighRowsKernel(std::uint16_t* __restrict v,
                                           const std::uint8_t* const* rows,
                                           const std::uint16_t* weights, std::size_t count,
                                           std::size_t bytes) {
  if (count == 1) {  // the whole weight
    const std::uint8_t* __restrict s = rows[0];
    for (std::size_t i = 0; i < bytes; ++i) v[i] = static_cast<std::uint16_t>(s[i] << 7);
    return;
  }
  std::size_t k = 0;
  if (count % 2 != 0) {
    const std::uint8_t* __restrict s = rows[0];
    const std::uint16_t w = weights[0];
    for (std::size_t i = 0; i < bytes; ++i) v[i] = Term(s[i], w);
    k = 1;
  }
  for (; k < count; k += 2) {
    const std::uint8_t* __restrict s0 = rows[k];
    const std::uint8_t* __restrict s1 = rows[k + 1];
    const std::uint16_t w0 = weights[k], w1 = weights[k + 1];
    if (k == 0) {
      for (std::size_t i = 0; i < bytes; ++i)
        v[i] = static_cast<std::uint16_t>(Term(s0[i], w0) + Term(s1[i], w1));
    } else {
      for (std::size_t i = 0; i < bytes; ++i)
        v[i] = static_cast<std::uint16_t>(v[i] + Term(s0[i], w0) + Term(s1[i], w1));
    }
  }
}

// The four channels of pixel i times 2^22: pairs of source pixels' channels
// interleaved and multiplied by their pair of weights in one multiply-add
// (channels below 2^15, a weight below 2^15 unless it is the only one; an
// odd count's last pairs with a 0 weight and the pixel after it).
GDI_INLINE __m128i Weigh(const std::uint16_t* v, const AreaColumns& c, std::size_t i) {
  const std::uint16_t* p = v + 4 * static_cast<std::size_t>(c.first[i] - c.origin);
  const std::uint16_t* w = c.weights + c.at[i];
  const std::uint32_t n = c.count[i];
  const __m128i zero = _mm_setzero_si128();
  auto pixel = [&](std::uint32_t j) GDI_INLINE_LAMBDA {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 4 * j));
  };
  if (n == 1) return _mm_slli_epi32(_mm_unpacklo_epi16(pixel(0), zero), 15);
  __m128i sum = zero;
  for (std::uint32_t j = 0; j < n; j += 2) {
    std::int32_t pair;  // w[j] in the low half, w[j + 1] in the high
    std::memcpy(&pair, w + j, 4);
    const __m128i both = _mm_unpacklo_epi16(pixel(j), pixel(j + 1));
    sum = _mm_add_epi32(sum, _mm_madd_epi16(both, _mm_set1_epi32(pair)));
  }
  return sum;
}

GDI_KERNEL void AverageColumnsKernel(std::uint32_t* __restrict d, const std::uint16_t* v,
                                     const AreaColumns& c) {
  const __m128i half = _mm_set1_epi32(1 << 21);
  for (std::size_t i = 0; i < c.n; ++i) {
    const __m128i q = _mm_srli_epi32(_mm_add_epi32(Weigh(v, c, i), half), 22);
    const __m128i words = _mm_packs_epi32(q, q);
    d[i] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
  }
}

GDI_KERNEL void BlendColumnsKernel(std::uint32_t* __restrict d, const std::uint16_t* v,
                                   const AreaColumns& c) {
  constexpr std::uint32_t kOne = 1u << 22;  // all covered, and the sums' unit
  const __m128i zero = _mm_setzero_si128();
  const __m128i half = _mm_set1_epi32(1 << 21);
  const __m128i colours = _mm_set1_epi32(0x00FFFFFF);
  for (std::size_t i = 0; i < c.n; ++i) {
    const __m128i sum = Weigh(v, c, i);
    // The coverage's sum is 255 times the coverage in units of 2^-22; what
    // shows of the destination is the rest, in units of 2^-15 for the
    // multiply-add (at most 2^-15 of a level off).
    const auto alpha = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(sum, 3)));
    const std::uint32_t keep = kOne - std::min(alpha / 255, kOne);
    const std::uint32_t keep15 = std::min<std::uint32_t>((keep + 64) >> 7, 32767);
    // The destination's channels as 32-bit lanes, each times the share kept.
    const __m128i under = _mm_unpacklo_epi16(
        _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(d[i])), zero), zero);
    const __m128i kept =
        _mm_slli_epi32(_mm_madd_epi16(under, _mm_set1_epi32(static_cast<int>(keep15))), 7);
    const __m128i q = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(sum, kept), half), 22);
    const __m128i words = _mm_packs_epi32(q, q);
    const __m128i pixel = _mm_and_si128(_mm_packus_epi16(words, words), colours);
    d[i] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(pixel));
  }
}

}  // namespace

void WeighRows(std::uint16_t* v, const std::uint8_t* const* rows, const std::uint16_t* weights,
               std::size_t count, std::size_t bytes) {
  WeighRowsKernel(v, rows, weights, count, bytes);
}

void AverageColumns(std::uint32_t* d, const std::uint16_t* v, const AreaColumns& columns) {
  AverageColumnsKernel(d, v, columns);
}

void BlendColumns(std::uint32_t* d, const std::uint16_t* v, const AreaColumns& columns) {
  BlendColumnsKernel(d, v, columns);
}

}  // namespace gdi::kernels
