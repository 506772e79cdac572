// Internal: 64 indices looked up through byte planes held in registers
// (AVX-512 VBMI), for the kernels built for that way. Include only where
// x86-64 intrinsics exist.
#pragma once

#include <immintrin.h>

// GCC 12's intrinsics pass undefined vectors they never read.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "platform/gdi/kernels_lookup.h"

#define GDI_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

namespace gdi::kernels::vbmi {

// The planes' 256 blue, green and red bytes, four registers each.
struct PlaneRegisters {
  __m512i t[3][4];
};

GDI_VBMI inline PlaneRegisters LoadPlanes(const LutPlanes& planes) {
  PlaneRegisters r;
  for (int p = 0; p < 3; ++p)
    for (int q = 0; q < 4; ++q) r.t[p][q] = _mm512_load_si512(planes.bytes[p] + 64 * q);
  return r;
}

// The pixels of the 64 indices in idx: out[g] holds pixels 16 g .. 16 g + 15.
GDI_VBMI inline void Lookup64Pixels(const PlaneRegisters& r, __m512i idx, __m512i (&out)[4]) {
  const __m512i zero = _mm512_setzero_si512();
  const __mmask64 high = _mm512_movepi8_mask(idx);
  __m512i plane[3];
  for (int p = 0; p < 3; ++p) {
    const __m512i low = _mm512_permutex2var_epi8(r.t[p][0], idx, r.t[p][1]);
    const __m512i top = _mm512_permutex2var_epi8(r.t[p][2], idx, r.t[p][3]);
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
  out[0] = _mm512_shuffle_i32x4(t0, t1, _MM_SHUFFLE(2, 0, 2, 0));
  out[1] = _mm512_shuffle_i32x4(t2, t3, _MM_SHUFFLE(2, 0, 2, 0));
  out[2] = _mm512_shuffle_i32x4(t0, t1, _MM_SHUFFLE(3, 1, 3, 1));
  out[3] = _mm512_shuffle_i32x4(t2, t3, _MM_SHUFFLE(3, 1, 3, 1));
}

}  // namespace gdi::kernels::vbmi
