// Indexed source rows into colour destinations: the index through the
// source's table and the raster operation in one pass over the destination.
// Compiled with -O3, built for AVX2 too.
#include <algorithm>
#include <cstring>

#include "platform/gdi/index_words.h"
#include "platform/gdi/kernel_table.h"
#include "platform/gdi/kernels.h"
#include "platform/gdi/rop_ops.h"
#include "platform/gdi/simd.h"

namespace gdi::kernels {
namespace {

// The lookups use byte permutes where the processor has them (Lookup64), else
// stay scalar (Index8ToColor); the operation over a chunk looked up into a
// row on the stack is a plain loop the compiler vectorises.
constexpr std::size_t kChunk = 256;

template <class Op>
GDI_INLINE void IndexedRopT(const RowRun& rows, std::size_t dx, std::size_t sx, std::size_t n,
                            const std::uint32_t* lut, const LutPlanes* planes) {
  alignas(32) std::uint32_t colours[kChunk];
  for (std::size_t k = 0; k < rows.count; ++k) {
    auto* __restrict d = reinterpret_cast<std::uint32_t*>(rows.d + k * rows.dStride) + dx;
    const std::uint8_t* s = rows.s + k * rows.sStride + sx;
    if (planes != nullptr) {
      if constexpr (!Op::kReadsDestination) {
        LookupRow(d, s, n, lut, planes);
      } else {
        for (std::size_t done = 0; done < n; done += kChunk) {
          const std::size_t count = std::min(kChunk, n - done);
          LookupRow(colours, s + done, count, lut, planes);
          std::uint32_t* __restrict out = d + done;
          for (std::size_t i = 0; i < count; ++i) out[i] = Op::Apply(out[i], colours[i]);
        }
      }
      continue;
    }
    if constexpr (!Op::kReadsDestination) {
      // Runs of 32 equal indices filled, what lies between looked up in one call.
      std::size_t from = 0, i = 0;
      for (; i + 32 <= n; i += 32) {
        if (!detail::OneIndex(s + i)) continue;
        if (from < i) Index8ToColor(d + from, s + from, i - from, lut);
        detail::Fill32(d + i, lut[s[i]]);
        from = i + 32;
      }
      if (from < n) Index8ToColor(d + from, s + from, n - from, lut);
    } else {
      for (std::size_t done = 0; done < n; done += kChunk) {
        const std::size_t count = std::min(kChunk, n - done);
        Index8ToColor(colours, s + done, count, lut);
        std::uint32_t* __restrict out = d + done;
        for (std::size_t i = 0; i < count; ++i) out[i] = Op::Apply(out[i], colours[i]);
      }
    }
  }
}

GDI_KERNEL void IndexedRopKernel(Rop op, const RowRun& rows, std::size_t dx, std::size_t sx,
                                 std::size_t n, const std::uint32_t* lut, const LutPlanes* planes) {
  // A switch, not ops::Dispatch: the loops must be inlined into each build.
  switch (op) {
    case Rop::kCopy:
      return IndexedRopT<ops::Copy>(rows, dx, sx, n, lut, planes);
    case Rop::kAnd:
      return IndexedRopT<ops::And>(rows, dx, sx, n, lut, planes);
    case Rop::kXor:
      return IndexedRopT<ops::Xor>(rows, dx, sx, n, lut, planes);
    case Rop::kAndNot:
      return IndexedRopT<ops::AndNot>(rows, dx, sx, n, lut, planes);
    case Rop::kOr:
      return IndexedRopT<ops::Or>(rows, dx, sx, n, lut, planes);
    default:
      return;
  }
}

}  // namespace

void SampleIndices(std::uint32_t* __restrict d, const std::uint8_t* __restrict s,
                   const std::int32_t* __restrict at, std::size_t n,
                   const std::uint32_t* __restrict lut) {
  for (std::size_t i = 0; i < n; ++i) d[i] = lut[s[at[i]]];
}

void IndexedRop(Rop op, const RowRun& rows, std::size_t dx, std::size_t sx, std::size_t n,
                const std::uint32_t* lut) {
  if (n == 0) return;
  const IndexLookup lookup(lut, n, rows.count * n);
  IndexedRopKernel(op, rows, dx, sx, n, lut, lookup.Planes());
}

}  // namespace gdi::kernels
