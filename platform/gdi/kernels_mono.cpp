// Mono row kernels on 32-bit big-endian words, with shifts for unaligned bit
// offsets and masks at the ends. Compiled with -O3.
#include <algorithm>
#include <cstring>

#include "platform/gdi/kernels.h"
#include "platform/gdi/mono_words.h"
#include "platform/gdi/rop_ops.h"

namespace gdi::kernels {
using detail::ApplyMasked;
using detail::MonoRowOp;

void MonoRop(Rop op, const RowRun& rows, std::size_t dx, std::size_t sRowBytes, std::size_t sx,
             std::size_t n) {
  if (n == 0) return;
  ops::Dispatch(op, [&]<class Op>(Op) {
    for (std::size_t k = 0; k < rows.count; ++k) {
      MonoRowOp<Op>(rows.d + k * rows.dStride, dx, rows.s + k * rows.sStride, sRowBytes, sx, n);
    }
  });
}

void MonoFill(const RowRun& rows, std::size_t dx, std::size_t n, bool ones) {
  if (n == 0) return;
  const std::size_t first = dx >> 5;
  const std::size_t last = (dx + n - 1) >> 5;
  const std::uint32_t value = ones ? ~0u : 0u;
  const std::uint32_t headMask = ~0u >> (dx & 31);
  const std::uint32_t tailMask = ~0u << (31 - ((dx + n - 1) & 31));
  for (std::size_t k = 0; k < rows.count; ++k) {
    std::uint8_t* row = rows.d + k * rows.dStride;
    if (first == last) {
      ApplyMasked<ops::Copy>(row + 4 * first, value, headMask & tailMask);
      continue;
    }
    ApplyMasked<ops::Copy>(row + 4 * first, value, headMask);
    // Words, not a call: a frame's rows are a few words wide.
    for (std::size_t j = first + 1; j < last; ++j) std::memcpy(row + 4 * j, &value, 4);
    ApplyMasked<ops::Copy>(row + 4 * last, value, tailMask);
  }
}

}  // namespace gdi::kernels
