// Internal: runs of equal indices in the rows of an indexed bitmap. Flat
// areas (a sprite's transparent surround, a screen's background) are most
// of many pictures, and one lookup serves a run of them.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/gdi/simd.h"

namespace gdi::kernels::detail {

// True when the 32 indices at s are all s[0].
GDI_INLINE bool OneIndex(const std::uint8_t* s) {
  std::uint64_t w[4];
  std::memcpy(w, s, sizeof w);
  const std::uint64_t same = (w[0] & 0xFFu) * 0x0101010101010101u;
  return ((w[0] ^ same) | (w[1] ^ same) | (w[2] ^ same) | (w[3] ^ same)) == 0;
}

// d[0, 32) = pixel.
GDI_INLINE void Fill32(std::uint32_t* d, std::uint32_t pixel) {
  const simd::U32x8 v = simd::U32x8{} + pixel;
  for (unsigned q = 0; q < 4; ++q) simd::Store(d + 8 * q, v);
}

}  // namespace gdi::kernels::detail
