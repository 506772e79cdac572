// Internal: the row kernels of gdi::MaskedXorBlt and gdi::ComposeFrameBlt,
// a mono mask ANDed into colour rows and a colour source XORed after it, in
// one pass; for a frame also the mask ANDed into the composite's own mask.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gdi/kernels.h"

namespace gdi::kernels {

// For each row k of the run (mask rows at m + k * mStride, of mRowBytes
// bytes; colour rows at rows.s + k * rows.sStride) and i < n:
//   d[dx + i] = (d[dx + i] & (mask pixel mx + i ? one : zero)) ^ c[cx + i].
struct MaskRun {
  const std::uint8_t* m;
  std::size_t mStride;
  std::size_t mRowBytes;
  std::size_t mx;
  std::uint32_t zero;
  std::uint32_t one;
};
// A mono row beside each colour row that the mask is ANDed into: row k at
// d + k * dStride, pixels [dx, dx + n) AND mask pixels [mx, mx + n).
struct MonoAndRun {
  std::uint8_t* d;
  std::size_t dStride;
  std::size_t dx;
};
// lut null: colour source rows of 32-bit pixels; else indices, c[cx + i]
// being lut[index]. `into` null: no mono rows.
void MaskedXorRows(const RowRun& rows, std::size_t dx, std::size_t cx, const MaskRun& mask,
                   std::size_t n, const std::uint32_t* lut, const MonoAndRun* into = nullptr);

}  // namespace gdi::kernels
