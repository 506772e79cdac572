// Internal: the row kernel of gdi::MaskedXorBlt, a mono mask ANDed into
// colour rows and a colour source XORed after it, in one pass.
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
void MaskedXorRows(const RowRun& rows, std::size_t dx, std::size_t cx, const MaskRun& mask,
                   std::size_t n);
// The same with an indexed colour source: c[cx + i] is lut[its index].
void MaskedXorIndexedRows(const RowRun& rows, std::size_t dx, std::size_t cx, const MaskRun& mask,
                          std::size_t n, const std::uint32_t* lut);

}  // namespace gdi::kernels
