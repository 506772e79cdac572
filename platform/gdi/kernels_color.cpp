// Colour row kernels: plain uint32 loops, one per operation, that the
// compiler vectorises (built for AVX2 too). Compiled with -O3.
#include <cstring>

#include "platform/gdi/kernels.h"
#include "platform/gdi/rop_ops.h"
#include "platform/gdi/simd.h"

namespace gdi::kernels {
namespace {

template <class Op>
GDI_INLINE void ColorRopT(const RowRun& rows, std::size_t dx, std::size_t sx, std::size_t n) {
  for (std::size_t k = 0; k < rows.count; ++k) {
    auto* __restrict d = reinterpret_cast<std::uint32_t*>(rows.d + k * rows.dStride) + dx;
    const auto* __restrict s =
        reinterpret_cast<const std::uint32_t*>(rows.s + k * rows.sStride) + sx;
    if constexpr (Op::kReadsDestination) {
      for (std::size_t i = 0; i < n; ++i) d[i] = Op::Apply(d[i], s[i]);
    } else {
      std::memcpy(d, s, n * sizeof(std::uint32_t));
    }
  }
}

// A switch, not ops::Dispatch: the loops must be inlined into each build.
// DSna keeps the top byte 0: d has it 0, so d & ~s has it 0 too.
GDI_KERNEL void ColorRopKernel(Rop op, const RowRun& rows, std::size_t dx, std::size_t sx,
                               std::size_t n) {
  switch (op) {
    case Rop::kCopy:
      return ColorRopT<ops::Copy>(rows, dx, sx, n);
    case Rop::kAnd:
      return ColorRopT<ops::And>(rows, dx, sx, n);
    case Rop::kXor:
      return ColorRopT<ops::Xor>(rows, dx, sx, n);
    case Rop::kAndNot:
      return ColorRopT<ops::AndNot>(rows, dx, sx, n);
    case Rop::kOr:
      return ColorRopT<ops::Or>(rows, dx, sx, n);
    default:
      return;
  }
}

// A frame's rows, a few hundred bytes, in a loop the compiler vectorises: a call a row
// (memset's) costs about as much as the row. Long rows go to memset.
GDI_KERNEL void ColorFillKernel(const RowRun& rows, std::size_t dx, std::size_t n,
                                std::uint32_t value) {
  for (std::size_t k = 0; k < rows.count; ++k) {
    auto* __restrict d = reinterpret_cast<std::uint32_t*>(rows.d + k * rows.dStride) + dx;
    if (n >= 256 && value == 0) {
      std::memset(d, 0, n * sizeof(std::uint32_t));
      continue;
    }
    for (std::size_t i = 0; i < n; ++i) d[i] = value;
  }
}

GDI_KERNEL void CopyClearTopKernel(std::uint32_t* __restrict d, const std::uint32_t* __restrict s,
                                   std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) d[i] = s[i] & kWhitePixel;
}

}  // namespace

void ColorRop(Rop op, const RowRun& rows, std::size_t dx, std::size_t sx, std::size_t n) {
  ColorRopKernel(op, rows, dx, sx, n);
}

void ColorFill(const RowRun& rows, std::size_t dx, std::size_t n, std::uint32_t value) {
  ColorFillKernel(rows, dx, n, value);
}

void CopyClearTop(std::uint32_t* d, const std::uint32_t* s, std::size_t n) {
  CopyClearTopKernel(d, s, n);
}

}  // namespace gdi::kernels
