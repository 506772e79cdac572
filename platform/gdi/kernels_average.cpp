// The summing kernels of area averaging: rows weighed in 16-bit lanes the
// compiler vectorises, columns with a pixel's four channels in one SSE2
// vector. Compiled with -O3, built for AVX2 too (x86-64 only, as the
// layer's other SSE2 kernels).
#include "platform/gdi/kernels_average.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/gdi/simd.h"

#include <atomic>

#if defined(__x86_64__)
#include <immintrin.h>
#else
#include <emmintrin.h>
#endif

namespace gdi::kernels {
namespace {

// A term: the channel times 128 times w / 2^15, the high half of a 16-bit
// multiply.
GDI_INLINE std::uint16_t Term(std::uint8_t channel, std::uint16_t w) {
  const auto high = static_cast<std::uint16_t>(channel << 8);
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(high) * w >> 16);
}

// Rows 1 .. count - 2 of a destination row weigh alike (stretch_axis.h):
// their bytes are summed, up to kMostSummed rows a sum, and each sum
// weighed once.
constexpr std::size_t kMostSummed = 256;

// The rows summed alike and their weight: full sums of kMostSummed rows,
// then one of `lastRows`; each sum S weighs floor(S * w / 256), which is
// the high half of (S << shift) * (w << (8 - shift)), both within 16 bits
// (the sum below 255 * m << shift <= 2^16, the weight at most 2^15 / m).
struct Alike {
  std::size_t from = 1, to = 1;  // the rows
  std::uint16_t weight = 0;
  std::size_t lastRows = 0;
  int lastShift = 8;
  std::uint16_t fullWeight = 0, lastWeight = 0;  // shifted for the multiply
};

Alike AlikeRows(const std::uint16_t* weights, std::size_t count) {
  Alike a;
  if (count < 3) return a;
  a.to = count - 1;
  a.weight = weights[1];
  a.lastRows = (a.to - a.from - 1) % kMostSummed + 1;
  while ((255u * a.lastRows << a.lastShift) >= 65536u) --a.lastShift;
  a.fullWeight = static_cast<std::uint16_t>(a.weight << 8);
  a.lastWeight = static_cast<std::uint16_t>(a.weight << (8 - a.lastShift));
  return a;
}

// The baseline: each pass a loop the compiler vectorises; GCC's
// unroll-and-jam would fuse the row loop into the pixel loop and leave it
// scalar.
#if defined(__GNUC__) && !defined(__clang__)
#define GDI_NO_JAM __attribute__((optimize("no-loop-unroll-and-jam")))
#else
#define GDI_NO_JAM
#endif

GDI_KERNEL GDI_NO_JAM void WeighRowsKernel(std::uint16_t* __restrict v,
                                           const std::uint8_t* const* rows,
                                           const std::uint16_t* weights, std::size_t count,
                                           std::size_t bytes) {
  const std::uint8_t* __restrict s0 = rows[0];
  if (count == 1) {  // the whole weight
    for (std::size_t i = 0; i < bytes; ++i) v[i] = static_cast<std::uint16_t>(s0[i] << 7);
    return;
  }
  const std::uint8_t* __restrict s1 = rows[count - 1];
  const std::uint16_t w0 = weights[0], w1 = weights[count - 1];
  for (std::size_t i = 0; i < bytes; ++i)
    v[i] = static_cast<std::uint16_t>(Term(s0[i], w0) + Term(s1[i], w1));
  const Alike alike = AlikeRows(weights, count);
  // Sums of a tile of bytes, kept in the first level of cache.
  constexpr std::size_t kTile = 512;
  std::array<std::uint16_t, kTile> sum;
  for (std::size_t k = alike.from; k < alike.to; k += kMostSummed) {
    const std::size_t end = std::min(alike.to, k + kMostSummed);
    for (std::size_t t = 0; t < bytes; t += kTile) {
      const std::size_t n = std::min(kTile, bytes - t);
      const std::uint8_t* __restrict first = rows[k] + t;
      for (std::size_t i = 0; i < n; ++i) sum[i] = first[i];
      for (std::size_t j = k + 1; j < end; ++j) {
        const std::uint8_t* __restrict row = rows[j] + t;
        for (std::size_t i = 0; i < n; ++i) sum[i] = static_cast<std::uint16_t>(sum[i] + row[i]);
      }
      std::uint16_t* __restrict out = v + t;
      for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint16_t>(out[i] + (std::uint32_t{sum[i]} * alike.weight >> 8));
    }
  }
}

// The pixel rounded from its four sums (units of 2^-22).
GDI_INLINE std::uint32_t Rounded(__m128i sum) {
  const __m128i q = _mm_srli_epi32(_mm_add_epi32(sum, _mm_set1_epi32(1 << 21)), 22);
  const __m128i words = _mm_packs_epi32(q, q);
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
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
  for (std::size_t i = 0; i < c.n; ++i) d[i] = Rounded(Weigh(v, c, i));
}

// The sums of pixel i from planes: four taps a step, blue and green in one
// multiply-add, red and the fourth plane (or nothing) in another, each pair
// of taps summed into a 32-bit lane, the pairs added at the end.
template <int kPlanes>
GDI_INLINE __m128i PlaneSum(const std::uint16_t* v, std::size_t stride, const AreaColumns& c,
                            std::size_t i) {
  auto four = [](const std::uint16_t* p) GDI_INLINE_LAMBDA {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  };
  const std::uint16_t* b = v + (c.first[i] - c.origin);
  const std::uint16_t* g = b + stride;
  const std::uint16_t* r = g + stride;
  const std::uint16_t* a = r + stride;
  const std::uint32_t n = c.count[i];
  if (n == 1) return _mm_slli_epi32(_mm_set_epi32(kPlanes == 4 ? a[0] : 0, r[0], g[0], b[0]), 15);
  const std::uint16_t* w = c.quads + c.quadAt[i];
  __m128i bg = _mm_setzero_si128(), ra = _mm_setzero_si128();
  for (std::uint32_t j = 0; j < n; j += 4, w += 8) {
    const __m128i weights = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w));
    bg = _mm_add_epi32(bg, _mm_madd_epi16(_mm_unpacklo_epi64(four(b + j), four(g + j)), weights));
    const __m128i red = kPlanes == 4 ? _mm_unpacklo_epi64(four(r + j), four(a + j)) : four(r + j);
    ra = _mm_add_epi32(ra, _mm_madd_epi16(red, weights));
  }
  // Blue, blue, green, green and red, red, fourth, fourth into the four.
  const __m128 x = _mm_castsi128_ps(bg), y = _mm_castsi128_ps(ra);
  return _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(x, y, _MM_SHUFFLE(2, 0, 2, 0))),
                       _mm_castps_si128(_mm_shuffle_ps(x, y, _MM_SHUFFLE(3, 1, 3, 1))));
}

GDI_KERNEL void AveragePlanesKernel(std::uint32_t* __restrict d, const std::uint16_t* v,
                                    std::size_t stride, const AreaColumns& c) {
  for (std::size_t i = 0; i < c.n; ++i) d[i] = Rounded(PlaneSum<3>(v, stride, c, i));
}

// average + (1 - coverage) * under from a masked picture's weighed sums.
GDI_INLINE std::uint32_t Blend(__m128i sum, std::uint32_t under) {
  constexpr std::uint32_t kOne = 1u << 22;  // all covered, and the sums' unit
  // The coverage's sum is 255 times the coverage in units of 2^-22; what
  // shows of the destination is the rest, in units of 2^-15 for the
  // multiply-add (at most 2^-15 of a level off).
  const auto alpha = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(sum, 3)));
  const std::uint32_t keep = kOne - std::min(alpha / 255, kOne);
  const std::uint32_t keep15 = std::min<std::uint32_t>((keep + 64) >> 7, 32767);
  // The destination's channels as 32-bit lanes, each times the share kept.
  const __m128i zero = _mm_setzero_si128();
  const __m128i lanes =
      _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(under)), zero), zero);
  const __m128i kept =
      _mm_slli_epi32(_mm_madd_epi16(lanes, _mm_set1_epi32(static_cast<int>(keep15))), 7);
  return Rounded(_mm_add_epi32(sum, kept)) & 0x00FFFFFFu;
}

GDI_KERNEL void BlendColumnsKernel(std::uint32_t* __restrict d, const std::uint16_t* v,
                                   const AreaColumns& c) {
  for (std::size_t i = 0; i < c.n; ++i) d[i] = Blend(Weigh(v, c, i), d[i]);
}

GDI_KERNEL void BlendPlanesKernel(std::uint32_t* __restrict d, const std::uint16_t* v,
                                  std::size_t stride, const AreaColumns& c) {
  for (std::size_t i = 0; i < c.n; ++i) d[i] = Blend(PlaneSum<4>(v, stride, c, i), d[i]);
}

// Per byte of a mask row, its eight pixels' opacity bytes, first pixel in
// the lowest byte: 255 where the bit is 0.
constexpr std::array<std::uint64_t, 256> kOpacity = [] {
  std::array<std::uint64_t, 256> table{};
  for (unsigned bits = 0; bits < 256; ++bits) {
    for (unsigned j = 0; j < 8; ++j) {
      if ((bits >> (7 - j) & 1) == 0) table[bits] |= std::uint64_t{0xFF} << (8 * j);
    }
  }
  return table;
}();

#if defined(__x86_64__)
#define GDI_AVX2 __attribute__((target("avx2")))

// All source rows in one pass, 32 bytes a step, the same terms as above.
// 32 bytes of each row: the even bytes into the high halves of words by a
// shift, the odd ones by a mask (no shuffle a row), each word's high half
// of its product with the weight summed apart; the rows weighing alike
// summed as words first. The two sums interleaved into the bytes' order
// once at the end.
GDI_INLINE GDI_AVX2 __m256i LoadStep(const std::uint8_t* row, const __m256i* mask) {
  const auto* at = reinterpret_cast<const __m256i*>(row);
  return mask != nullptr ? _mm256_maskload_epi32(reinterpret_cast<const int*>(at), *mask)
                         : _mm256_loadu_si256(at);
}

GDI_INLINE GDI_AVX2 void WeighEdge(__m256i& even, __m256i& odd, __m256i x, std::uint16_t weight) {
  const __m256i high = _mm256_set1_epi16(static_cast<short>(0xFF00));
  const __m256i w = _mm256_set1_epi16(static_cast<short>(weight));
  even = _mm256_add_epi16(even, _mm256_mulhi_epu16(_mm256_slli_epi16(x, 8), w));
  odd = _mm256_add_epi16(odd, _mm256_mulhi_epu16(_mm256_and_si256(x, high), w));
}

GDI_INLINE GDI_AVX2 void WeighStep(std::uint16_t* v, const std::uint8_t* const* rows,
                                   const std::uint16_t* weights, std::size_t count,
                                   const Alike& alike, std::size_t i, const __m256i* mask) {
  const __m256i low = _mm256_set1_epi16(0x00FF);
  __m256i even = _mm256_setzero_si256(), odd = _mm256_setzero_si256();
  WeighEdge(even, odd, LoadStep(rows[0] + i, mask), weights[0]);
  if (count > 1) WeighEdge(even, odd, LoadStep(rows[count - 1] + i, mask), weights[count - 1]);
  for (std::size_t k = alike.from; k < alike.to; k += kMostSummed) {
    const std::size_t end = std::min(alike.to, k + kMostSummed);
    __m256i se = _mm256_setzero_si256(), so = _mm256_setzero_si256();
    for (std::size_t j = k; j < end; ++j) {
      const __m256i x = LoadStep(rows[j] + i, mask);
      se = _mm256_add_epi16(se, _mm256_and_si256(x, low));
      so = _mm256_add_epi16(so, _mm256_srli_epi16(x, 8));
    }
    const bool last = end == alike.to;
    const __m128i shift = _mm_cvtsi32_si128(last ? alike.lastShift : 0);
    const __m256i w =
        _mm256_set1_epi16(static_cast<short>(last ? alike.lastWeight : alike.fullWeight));
    even = _mm256_add_epi16(even, _mm256_mulhi_epu16(_mm256_sll_epi16(se, shift), w));
    odd = _mm256_add_epi16(odd, _mm256_mulhi_epu16(_mm256_sll_epi16(so, shift), w));
  }
  // Per 128-bit lane: bytes 0..7 of it, then 8..15.
  const __m256i lo = _mm256_unpacklo_epi16(even, odd);
  const __m256i top = _mm256_unpackhi_epi16(even, odd);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(v + i), _mm256_permute2x128_si256(lo, top, 0x20));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(v + i + 16),
                      _mm256_permute2x128_si256(lo, top, 0x31));
}

#define GDI_AVX512 __attribute__((target("avx2,avx512f,avx512bw")))

GDI_INLINE GDI_AVX512 void WeighEdge512(__m512i& even, __m512i& odd, __m512i x,
                                        std::uint16_t weight) {
  const __m512i high = _mm512_set1_epi16(static_cast<short>(0xFF00));
  const __m512i w = _mm512_set1_epi16(static_cast<short>(weight));
  even = _mm512_add_epi16(even, _mm512_mulhi_epu16(_mm512_slli_epi16(x, 8), w));
  odd = _mm512_add_epi16(odd, _mm512_mulhi_epu16(_mm512_and_si512(x, high), w));
}

template <bool kFull>
GDI_INLINE GDI_AVX512 __m512i LoadStep512(const std::uint8_t* row, __mmask64 mask) {
  return kFull ? _mm512_loadu_si512(row) : _mm512_maskz_loadu_epi8(mask, row);
}

// The same kWide times 64 bytes a step (more work between a row's loads of
// its pointer); the last step, of one, reads no byte past the rows.
template <bool kFull, int kWide>
GDI_INLINE GDI_AVX512 void WeighStep512(std::uint16_t* v, const std::uint8_t* const* rows,
                                        const std::uint16_t* weights, std::size_t count,
                                        const Alike& alike, std::size_t i, __mmask64 mask) {
  const __m512i low = _mm512_set1_epi16(0x00FF);
  __m512i even[kWide], odd[kWide];
  for (int s = 0; s < kWide; ++s) even[s] = odd[s] = _mm512_setzero_si512();
  for (int s = 0; s < kWide; ++s) {
    WeighEdge512(even[s], odd[s], LoadStep512<kFull>(rows[0] + i + 64 * s, mask), weights[0]);
    if (count > 1) {
      WeighEdge512(even[s], odd[s], LoadStep512<kFull>(rows[count - 1] + i + 64 * s, mask),
                   weights[count - 1]);
    }
  }
  for (std::size_t k = alike.from; k < alike.to; k += kMostSummed) {
    const std::size_t end = std::min(alike.to, k + kMostSummed);
    __m512i se[kWide], so[kWide];
    for (int s = 0; s < kWide; ++s) se[s] = so[s] = _mm512_setzero_si512();
    for (std::size_t j = k; j < end; ++j) {
      const std::uint8_t* row = rows[j] + i;
      for (int s = 0; s < kWide; ++s) {
        const __m512i x = LoadStep512<kFull>(row + 64 * s, mask);
        se[s] = _mm512_add_epi16(se[s], _mm512_and_si512(x, low));
        so[s] = _mm512_add_epi16(so[s], _mm512_srli_epi16(x, 8));
      }
    }
    const bool last = end == alike.to;
    const __m128i shift = _mm_cvtsi32_si128(last ? alike.lastShift : 0);
    const __m512i w =
        _mm512_set1_epi16(static_cast<short>(last ? alike.lastWeight : alike.fullWeight));
    for (int s = 0; s < kWide; ++s) {
      even[s] = _mm512_add_epi16(even[s], _mm512_mulhi_epu16(_mm512_sll_epi16(se[s], shift), w));
      odd[s] = _mm512_add_epi16(odd[s], _mm512_mulhi_epu16(_mm512_sll_epi16(so[s], shift), w));
    }
  }
  // Per 128-bit lane: bytes 0..7 of it, then 8..15; lanes in order.
  const __m512i first = _mm512_set_epi64(11, 10, 3, 2, 9, 8, 1, 0);
  const __m512i second = _mm512_set_epi64(15, 14, 7, 6, 13, 12, 5, 4);
  for (int s = 0; s < kWide; ++s) {
    const __m512i lo = _mm512_unpacklo_epi16(even[s], odd[s]);
    const __m512i top = _mm512_unpackhi_epi16(even[s], odd[s]);
    _mm512_storeu_si512(v + i + 64 * s, _mm512_permutex2var_epi64(lo, first, top));
    _mm512_storeu_si512(v + i + 64 * s + 32, _mm512_permutex2var_epi64(lo, second, top));
  }
}

GDI_AVX512 void WeighRowsAvx512(std::uint16_t* v, const std::uint8_t* const* rows,
                                const std::uint16_t* weights, std::size_t count,
                                std::size_t bytes) {
  const Alike alike = AlikeRows(weights, count);
  std::size_t i = 0;
  for (; i + 128 <= bytes; i += 128)
    WeighStep512<true, 2>(v, rows, weights, count, alike, i, ~__mmask64{0});
  for (; i + 64 <= bytes; i += 64)
    WeighStep512<true, 1>(v, rows, weights, count, alike, i, ~__mmask64{0});
  if (i < bytes)
    WeighStep512<false, 1>(v, rows, weights, count, alike, i, (__mmask64{1} << (bytes - i)) - 1);
}

// Writes v up to the next 32 bytes' words; the last step reads the rows'
// whole 4-byte words that hold their last bytes, no further.
GDI_AVX2 void WeighRowsAvx2(std::uint16_t* v, const std::uint8_t* const* rows,
                            const std::uint16_t* weights, std::size_t count, std::size_t bytes) {
  const Alike alike = AlikeRows(weights, count);
  std::size_t i = 0;
  for (; i + 32 <= bytes; i += 32) WeighStep(v, rows, weights, count, alike, i, nullptr);
  if (i < bytes) {
    const auto words = static_cast<int>((bytes - i + 3) / 4);
    const __m256i mask =
        _mm256_cmpgt_epi32(_mm256_set1_epi32(words), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    WeighStep(v, rows, weights, count, alike, i, &mask);
  }
}

// Four taps a multiply-add: pixels j, j + 1 in the low lane and j + 2, j + 3
// in the high, their channels paired by a byte shuffle.
GDI_INLINE GDI_AVX2 __m128i WeighAvx2(const std::uint16_t* v, const AreaColumns& c, std::size_t i) {
  const __m256i pairs = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0, 1,
                                         8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
  const std::uint16_t* p = v + 4 * static_cast<std::size_t>(c.first[i] - c.origin);
  const std::uint32_t n = c.count[i];
  if (n == 1) {
    return _mm_slli_epi32(_mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))),
                          15);
  }
  const std::uint32_t* w = c.lanes + c.laneAt[i];
  __m256i wide = _mm256_setzero_si256();
  for (std::uint32_t j = 0; j < n; j += 4, w += 8) {
    const __m256i px =
        _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 4 * j)), pairs);
    wide = _mm256_add_epi32(
        wide, _mm256_madd_epi16(px, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w))));
  }
  return _mm_add_epi32(_mm256_castsi256_si128(wide), _mm256_extracti128_si256(wide, 1));
}

GDI_AVX2 void AverageColumnsAvx2(std::uint32_t* d, const std::uint16_t* v, const AreaColumns& c) {
  for (std::size_t i = 0; i < c.n; ++i) d[i] = Rounded(WeighAvx2(v, c, i));
}

GDI_AVX2 void BlendColumnsAvx2(std::uint32_t* d, const std::uint16_t* v, const AreaColumns& c) {
  for (std::size_t i = 0; i < c.n; ++i) d[i] = Blend(WeighAvx2(v, c, i), d[i]);
}

GDI_AVX2 void CopyWithOpacityAvx2(std::uint32_t* d, const std::uint32_t* s,
                                  const std::uint8_t* mask, std::size_t n) {
  for (std::size_t k = 0; k < n; k += 8) {
    const __m256i opacity = _mm256_slli_epi32(
        _mm256_cvtepu8_epi32(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&kOpacity[mask[k / 8]]))),
        24);
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(d + k),
        _mm256_or_si256(opacity, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + k))));
  }
}

// Four destination pixels a pass (AVX-512), each pixel's taps eight to a
// multiply-add from its octets (stretch_axis.h), no branch on its count.
// GCC 12 takes the headers' undefined upper lanes for uninitialised values.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The sums of pixels i .. i + 3, a pixel a 128-bit lane, from a vector per
// pixel whose lanes hold partial sums of its four channels.
GDI_INLINE GDI_AVX512 __m512i GatherLanes(__m512i a, __m512i b, __m512i c, __m512i d) {
  const __m512i ab = _mm512_add_epi32(_mm512_shuffle_i32x4(a, b, _MM_SHUFFLE(1, 0, 1, 0)),
                                      _mm512_shuffle_i32x4(a, b, _MM_SHUFFLE(3, 2, 3, 2)));
  const __m512i cd = _mm512_add_epi32(_mm512_shuffle_i32x4(c, d, _MM_SHUFFLE(1, 0, 1, 0)),
                                      _mm512_shuffle_i32x4(c, d, _MM_SHUFFLE(3, 2, 3, 2)));
  return _mm512_add_epi32(_mm512_shuffle_i32x4(ab, cd, _MM_SHUFFLE(2, 0, 2, 0)),
                          _mm512_shuffle_i32x4(ab, cd, _MM_SHUFFLE(3, 1, 3, 1)));
}

// A pixel with the whole weight has it halved in its octets: its sums doubled.
GDI_INLINE GDI_AVX512 __m512i DoubleWhole(__m512i sums, const AreaColumns& c, std::size_t i) {
  if (!c.octetWhole) return sums;
  const std::uint32_t* count = c.count + i;
  const __m128i one = _mm_set1_epi32(1);
  const __m128i whole = _mm_and_si128(
      _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(count)), one), one);
  const __m512i spread = _mm512_set_epi32(3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0);
  return _mm512_sllv_epi32(sums, _mm512_permutexvar_epi32(spread, _mm512_castsi128_si512(whole)));
}

// Pixel i from an interleaved weighed row: eight source pixels a load, a
// pair of them a lane (channels paired by a byte shuffle), the pair's
// weights spread over the lane.
template <std::uint32_t kTaps>
GDI_INLINE GDI_AVX512 __m512i PixelLanes(const std::uint16_t* v, const AreaColumns& c,
                                         std::size_t i) {
  const __m512i pairs =
      _mm512_broadcast_i32x4(_mm_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15));
  const __m512i spread = _mm512_set_epi32(3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0);
  const std::uint16_t* p = v + 4 * static_cast<std::size_t>(c.first[i] - c.origin);
  const std::uint16_t* w = c.octets + i * kTaps;
  __m512i sum = _mm512_setzero_si512();
  for (std::uint32_t q = 0; q < kTaps; q += 8) {
    const __m512i px = _mm512_shuffle_epi8(_mm512_loadu_si512(p + 4 * q), pairs);
    const __m512i weights = _mm512_permutexvar_epi32(
        spread, _mm512_castsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w + q))));
    sum = _mm512_add_epi32(sum, _mm512_madd_epi16(px, weights));
  }
  return sum;
}

// Eight taps of one plane for each of pixels i .. i + 3, a pixel a lane
// (p at pixel i's first).
GDI_INLINE GDI_AVX512 __m512i FourLanes(const std::uint16_t* p, const AreaColumns& c, std::size_t i,
                                        std::size_t q) {
  auto at = [&](std::size_t k) GDI_INLINE_LAMBDA {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + (c.first[i + k] - c.first[i]) + q));
  };
  __m512i x = _mm512_inserti32x4(_mm512_zextsi128_si512(at(0)), at(1), 1);
  x = _mm512_inserti32x4(x, at(2), 2);
  return _mm512_inserti32x4(x, at(3), 3);
}

// The sums of pixels i .. i + 3 from planes, a pixel a lane: per plane
// the four pixels' taps a lane each, then the lanes' partial sums added
// across planes into channel order.
template <int kPlanes, std::uint32_t kTaps>
GDI_INLINE GDI_AVX512 __m512i PlaneSums4(const std::uint16_t* v, std::size_t stride,
                                         const AreaColumns& c, std::size_t i) {
  const std::uint16_t* b = v + (c.first[i] - c.origin);
  constexpr std::size_t taps = kTaps;
  const std::uint16_t* w = c.octets + i * taps;
  __m512i sum[4] = {_mm512_setzero_si512(), _mm512_setzero_si512(), _mm512_setzero_si512(),
                    _mm512_setzero_si512()};
  for (std::uint32_t q = 0; q < taps; q += 8) {
    __m512i weights;
    if constexpr (taps == 8) {
      weights = _mm512_loadu_si512(w);
    } else {
      auto octet = [&](std::size_t k) GDI_INLINE_LAMBDA {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + k * taps + q));
      };
      weights = _mm512_inserti32x4(_mm512_zextsi128_si512(octet(0)), octet(1), 1);
      weights = _mm512_inserti32x4(weights, octet(2), 2);
      weights = _mm512_inserti32x4(weights, octet(3), 3);
    }
    for (int k = 0; k < kPlanes; ++k) {
      sum[k] =
          _mm512_add_epi32(sum[k], _mm512_madd_epi16(FourLanes(b + k * stride, c, i, q), weights));
    }
  }
  // Per lane: blue and green's partial sums paired, red and the fourth's,
  // then the pairs added into blue, green, red, fourth.
  const __m512i bg = _mm512_add_epi32(_mm512_unpacklo_epi32(sum[0], sum[1]),
                                      _mm512_unpackhi_epi32(sum[0], sum[1]));
  const __m512i ra = _mm512_add_epi32(_mm512_unpacklo_epi32(sum[2], sum[3]),
                                      _mm512_unpackhi_epi32(sum[2], sum[3]));
  return DoubleWhole(_mm512_add_epi32(_mm512_unpacklo_epi64(bg, ra), _mm512_unpackhi_epi64(bg, ra)),
                     c, i);
}

template <std::uint32_t kTaps>
GDI_INLINE GDI_AVX512 __m512i ColumnSums4(const std::uint16_t* v, const AreaColumns& c,
                                          std::size_t i) {
  return DoubleWhole(GatherLanes(PixelLanes<kTaps>(v, c, i), PixelLanes<kTaps>(v, c, i + 1),
                                 PixelLanes<kTaps>(v, c, i + 2), PixelLanes<kTaps>(v, c, i + 3)),
                     c, i);
}

// Four pixels rounded from their sums (as Rounded).
GDI_INLINE GDI_AVX512 void StoreRounded4(std::uint32_t* d, __m512i sums) {
  const __m512i q = _mm512_srli_epi32(_mm512_add_epi32(sums, _mm512_set1_epi32(1 << 21)), 22);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm512_cvtusepi32_epi8(q));
}

GDI_INLINE GDI_AVX512 void Blend4(std::uint32_t* d, __m512i sums) {
  d[0] = Blend(_mm512_castsi512_si128(sums), d[0]);
  d[1] = Blend(_mm512_extracti32x4_epi32(sums, 1), d[1]);
  d[2] = Blend(_mm512_extracti32x4_epi32(sums, 2), d[2]);
  d[3] = Blend(_mm512_extracti32x4_epi32(sums, 3), d[3]);
}

// Each with the octets' taps a constant, and the columns copied (no
// reload of them after each store).
template <std::uint32_t kTaps>
GDI_AVX512 void AverageColumnsAvx512(std::uint32_t* d, const std::uint16_t* v,
                                     const AreaColumns columns) {
  const AreaColumns c = columns;
  std::size_t i = 0;
  for (; i + 4 <= c.n; i += 4) StoreRounded4(d + i, ColumnSums4<kTaps>(v, c, i));
  for (; i < c.n; ++i) d[i] = Rounded(WeighAvx2(v, c, i));
}

template <std::uint32_t kTaps>
GDI_AVX512 void BlendColumnsAvx512(std::uint32_t* d, const std::uint16_t* v,
                                   const AreaColumns columns) {
  const AreaColumns c = columns;
  std::size_t i = 0;
  for (; i + 4 <= c.n; i += 4) Blend4(d + i, ColumnSums4<kTaps>(v, c, i));
  for (; i < c.n; ++i) d[i] = Blend(WeighAvx2(v, c, i), d[i]);
}

template <std::uint32_t kTaps>
GDI_AVX512 void AveragePlanesAvx512(std::uint32_t* d, const std::uint16_t* v, std::size_t stride,
                                    const AreaColumns columns) {
  const AreaColumns c = columns;
  std::size_t i = 0;
  for (; i + 4 <= c.n; i += 4) StoreRounded4(d + i, PlaneSums4<3, kTaps>(v, stride, c, i));
  for (; i < c.n; ++i) d[i] = Rounded(PlaneSum<3>(v, stride, c, i));
}

template <std::uint32_t kTaps>
GDI_AVX512 void BlendPlanesAvx512(std::uint32_t* d, const std::uint16_t* v, std::size_t stride,
                                  const AreaColumns columns) {
  const AreaColumns c = columns;
  std::size_t i = 0;
  for (; i + 4 <= c.n; i += 4) Blend4(d + i, PlaneSums4<4, kTaps>(v, stride, c, i));
  for (; i < c.n; ++i) d[i] = Blend(PlaneSum<4>(v, stride, c, i), d[i]);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

AverageWay Detect() {
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"))
    return AverageWay::kAvx512;
  return __builtin_cpu_supports("avx2") ? AverageWay::kAvx2 : AverageWay::kBaseline;
}
#else
AverageWay Detect() {
  return AverageWay::kBaseline;
}
#endif

AverageWay Best() {
  static const AverageWay best = Detect();
  return best;
}

// -1: the best; else the way a test chose.
std::atomic<int> chosen{-1};

AverageWay Active() {
  const int c = chosen.load(std::memory_order_relaxed);
  return c < 0 ? Best() : static_cast<AverageWay>(c);
}

bool Wide() {
  return Active() != AverageWay::kBaseline;
}

// The four-pixel kernels, where the columns have octets.
bool Widest(const AreaColumns& columns) {
  return Active() == AverageWay::kAvx512 && columns.octetTaps != 0;
}

}  // namespace

bool SetAverageWayForTesting(AverageWay way) {
  if (way > Best()) return false;
  chosen.store(static_cast<int>(way), std::memory_order_relaxed);
  return true;
}

void ResetAverageWayForTesting() {
  chosen.store(-1, std::memory_order_relaxed);
}

void WeighRows(std::uint16_t* v, const std::uint8_t* const* rows, const std::uint16_t* weights,
               std::size_t count, std::size_t bytes) {
#if defined(__x86_64__)
  switch (Active()) {
    case AverageWay::kAvx512:
      return WeighRowsAvx512(v, rows, weights, count, bytes);
    case AverageWay::kAvx2:
      return WeighRowsAvx2(v, rows, weights, count, bytes);
    case AverageWay::kBaseline:
      break;
  }
#endif
  WeighRowsKernel(v, rows, weights, count, bytes);
}

void AverageColumns(std::uint32_t* d, const std::uint16_t* v, const AreaColumns& columns) {
#if defined(__x86_64__)
  if (Widest(columns)) {
    return columns.octetTaps == 8 ? AverageColumnsAvx512<8>(d, v, columns)
                                  : AverageColumnsAvx512<16>(d, v, columns);
  }
  if (Wide()) return AverageColumnsAvx2(d, v, columns);
#endif
  AverageColumnsKernel(d, v, columns);
}

void AveragePlanes(std::uint32_t* d, const std::uint16_t* v, std::size_t stride,
                   const AreaColumns& columns) {
#if defined(__x86_64__)
  if (Widest(columns)) {
    return columns.octetTaps == 8 ? AveragePlanesAvx512<8>(d, v, stride, columns)
                                  : AveragePlanesAvx512<16>(d, v, stride, columns);
  }
#endif
  AveragePlanesKernel(d, v, stride, columns);
}

void BlendPlanes(std::uint32_t* d, const std::uint16_t* v, std::size_t stride,
                 const AreaColumns& columns) {
#if defined(__x86_64__)
  if (Widest(columns)) {
    return columns.octetTaps == 8 ? BlendPlanesAvx512<8>(d, v, stride, columns)
                                  : BlendPlanesAvx512<16>(d, v, stride, columns);
  }
#endif
  BlendPlanesKernel(d, v, stride, columns);
}

void OpacityBytes(std::uint8_t* d, const std::uint8_t* mask, std::size_t x0, std::size_t n) {
  auto bit = [&](std::size_t x) { return mask[x >> 3] >> (7 - (x & 7)) & 1; };
  std::size_t k = 0;
  for (; k < n && (x0 + k) % 8 != 0; ++k) d[k] = bit(x0 + k) != 0 ? 0 : 0xFF;
  for (; k + 8 <= n; k += 8) std::memcpy(d + k, &kOpacity[mask[(x0 + k) >> 3]], 8);
  for (; k < n; ++k) d[k] = bit(x0 + k) != 0 ? 0 : 0xFF;
}

void CopyWithOpacity(std::uint32_t* d, const std::uint32_t* s, const std::uint8_t* mask,
                     std::size_t x0, std::size_t n) {
  auto one = [&](std::size_t k) {
    const bool clear = (mask[(x0 + k) >> 3] >> (7 - ((x0 + k) & 7)) & 1) != 0;
    d[k] = s[k] | (clear ? 0u : 0xFF000000u);
  };
  std::size_t k = 0;
  for (; k < n && (x0 + k) % 8 != 0; ++k) one(k);
  const std::size_t whole = (n - k) / 8 * 8;
#if defined(__x86_64__)
  if (Wide()) {
    CopyWithOpacityAvx2(d + k, s + k, mask + (x0 + k) / 8, whole);
    k += whole;
  }
#endif
  for (; k < n; ++k) one(k);
}

void BlendColumns(std::uint32_t* d, const std::uint16_t* v, const AreaColumns& columns) {
#if defined(__x86_64__)
  if (Widest(columns)) {
    return columns.octetTaps == 8 ? BlendColumnsAvx512<8>(d, v, columns)
                                  : BlendColumnsAvx512<16>(d, v, columns);
  }
  if (Wide()) return BlendColumnsAvx2(d, v, columns);
#endif
  BlendColumnsKernel(d, v, columns);
}

}  // namespace gdi::kernels
