// Indices looked up 64 at a time: per plane two two-register byte permutes
// (128 entries each) and a blend on the index's top bit, then the planes
// interleaved into pixels.
#include "platform/gdi/kernels_lookup.h"

#include "platform/gdi/kernels.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// GCC 12's shuffle intrinsic passes an undefined vector it never reads.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace gdi::kernels {

void MakePlanes(const std::uint32_t* lut, LutPlanes& planes) {
  for (unsigned i = 0; i < 256; ++i) {
    planes.bytes[0][i] = static_cast<std::uint8_t>(lut[i]);
    planes.bytes[1][i] = static_cast<std::uint8_t>(lut[i] >> 8);
    planes.bytes[2][i] = static_cast<std::uint8_t>(lut[i] >> 16);
  }
}

void LookupRow(std::uint32_t* d, const std::uint8_t* s, std::size_t n, const std::uint32_t* lut,
               const LutPlanes* planes) {
  std::size_t done = 0;
  if (planes != nullptr && n >= 64) {
    Lookup64(d, s, n / 64, *planes);
    done = n / 64 * 64;
  }
  if (done < n) Index8ToColor(d + done, s + done, n - done, lut);
}

#if defined(__x86_64__)

bool HasByteLookup() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512vbmi");
  return has;
}

#define GDI_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

GDI_VBMI void Lookup64(std::uint32_t* d, const std::uint8_t* s, std::size_t blocks,
                       const LutPlanes& planes) {
  __m512i t[3][4];
  for (int p = 0; p < 3; ++p)
    for (int q = 0; q < 4; ++q) t[p][q] = _mm512_load_si512(planes.bytes[p] + 64 * q);
  const __m512i zero = _mm512_setzero_si512();
  for (std::size_t b = 0; b < blocks; ++b, s += 64, d += 64) {
    const __m512i idx = _mm512_loadu_si512(s);
    const __mmask64 high = _mm512_movepi8_mask(idx);
    __m512i plane[3];
    for (int p = 0; p < 3; ++p) {
      const __m512i low = _mm512_permutex2var_epi8(t[p][0], idx, t[p][1]);
      const __m512i top = _mm512_permutex2var_epi8(t[p][2], idx, t[p][3]);
      plane[p] = _mm512_mask_blend_epi8(high, low, top);
    }
    // Within each 128-bit lane: blue-green and red-0 pairs, then pixels.
    const __m512i bgLow = _mm512_unpacklo_epi8(plane[0], plane[1]);
    const __m512i bgHigh = _mm512_unpackhi_epi8(plane[0], plane[1]);
    const __m512i rLow = _mm512_unpacklo_epi8(plane[2], zero);
    const __m512i rHigh = _mm512_unpackhi_epi8(plane[2], zero);
    // Lane k of p0..p3: pixels 16k + 0..3, 4..7, 8..11, 12..15.
    const __m512i p0 = _mm512_unpacklo_epi16(bgLow, rLow);
    const __m512i p1 = _mm512_unpackhi_epi16(bgLow, rLow);
    const __m512i p2 = _mm512_unpacklo_epi16(bgHigh, rHigh);
    const __m512i p3 = _mm512_unpackhi_epi16(bgHigh, rHigh);
    const __m512i t0 = _mm512_shuffle_i32x4(p0, p1, _MM_SHUFFLE(2, 0, 2, 0));
    const __m512i t1 = _mm512_shuffle_i32x4(p2, p3, _MM_SHUFFLE(2, 0, 2, 0));
    const __m512i t2 = _mm512_shuffle_i32x4(p0, p1, _MM_SHUFFLE(3, 1, 3, 1));
    const __m512i t3 = _mm512_shuffle_i32x4(p2, p3, _MM_SHUFFLE(3, 1, 3, 1));
    _mm512_storeu_si512(d, _mm512_shuffle_i32x4(t0, t1, _MM_SHUFFLE(2, 0, 2, 0)));
    _mm512_storeu_si512(d + 16, _mm512_shuffle_i32x4(t2, t3, _MM_SHUFFLE(2, 0, 2, 0)));
    _mm512_storeu_si512(d + 32, _mm512_shuffle_i32x4(t0, t1, _MM_SHUFFLE(3, 1, 3, 1)));
    _mm512_storeu_si512(d + 48, _mm512_shuffle_i32x4(t2, t3, _MM_SHUFFLE(3, 1, 3, 1)));
  }
}

#else

bool HasByteLookup() {
  return false;
}

void Lookup64(std::uint32_t*, const std::uint8_t*, std::size_t, const LutPlanes&) {}

#endif

}  // namespace gdi::kernels
