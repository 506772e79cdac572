// Row combining of a shrinking StretchBlt: the source rows that fall onto one
// destination row, ANDed or ORed a block of 128 bytes of several rows at a
// time. Compiled with -O3, built for AVX2 too.
#include <cstring>

#include "platform/gdi/kernels.h"
#include "platform/gdi/simd.h"

namespace gdi::kernels {
namespace {

using simd::Load;
using simd::Store;
using simd::U8x32;

struct AndBits {
  template <class T>
  GDI_INLINE static T Apply(T a, T b) {
    return a & b;
  }
};

struct OrBits {
  template <class T>
  GDI_INLINE static T Apply(T a, T b) {
    return a | b;
  }
};

template <class Op>
GDI_INLINE void CombineRowsT(std::uint8_t* d, const std::uint8_t* const* rows, std::size_t count,
                             std::size_t bytes) {
  std::size_t i = 0;
  // 128 bytes of every row per step: the accumulators stay in registers.
  for (; i + 128 <= bytes; i += 128) {
    const std::uint8_t* p = rows[0] + i;
    U8x32 a0 = Load<U8x32>(p), a1 = Load<U8x32>(p + 32), a2 = Load<U8x32>(p + 64),
          a3 = Load<U8x32>(p + 96);
    for (std::size_t k = 1; k < count; ++k) {
      p = rows[k] + i;
      a0 = Op::Apply(a0, Load<U8x32>(p));
      a1 = Op::Apply(a1, Load<U8x32>(p + 32));
      a2 = Op::Apply(a2, Load<U8x32>(p + 64));
      a3 = Op::Apply(a3, Load<U8x32>(p + 96));
    }
    Store(d + i, a0);
    Store(d + i + 32, a1);
    Store(d + i + 64, a2);
    Store(d + i + 96, a3);
  }
  for (; i + 32 <= bytes; i += 32) {
    U8x32 a = Load<U8x32>(rows[0] + i);
    for (std::size_t k = 1; k < count; ++k) a = Op::Apply(a, Load<U8x32>(rows[k] + i));
    Store(d + i, a);
  }
  for (; i + 8 <= bytes; i += 8) {
    std::uint64_t a = Load<std::uint64_t>(rows[0] + i);
    for (std::size_t k = 1; k < count; ++k) a = Op::Apply(a, Load<std::uint64_t>(rows[k] + i));
    Store(d + i, a);
  }
  if (i + 4 <= bytes) {  // mono rows are combined in whole 32-bit words
    std::uint32_t a = Load<std::uint32_t>(rows[0] + i);
    for (std::size_t k = 1; k < count; ++k) a = Op::Apply(a, Load<std::uint32_t>(rows[k] + i));
    Store(d + i, a);
    i += 4;
  }
  for (; i < bytes; ++i) {
    unsigned a = rows[0][i];
    for (std::size_t k = 1; k < count; ++k) a = Op::Apply(a, unsigned{rows[k][i]});
    d[i] = static_cast<std::uint8_t>(a);
  }
}

// At most four rows are read side by side, the accumulated row (in L1) being
// one of them after the first pass: more streams at once outrun the hardware
// prefetch (eleven rows of a 1024-pixel picture per pass took half as long
// again as passes of four).
GDI_KERNEL void CombineRowsKernel(Rop combine, std::uint8_t* d, const std::uint8_t* const* rows,
                                  std::size_t count, std::size_t bytes) {
  const std::uint8_t* pass[4];
  std::size_t k = 0;
  while (k < count) {
    std::size_t m = 0;
    if (k > 0) pass[m++] = d;
    while (m < 4 && k < count) pass[m++] = rows[k++];
    if (combine == Rop::kOr) {
      CombineRowsT<OrBits>(d, pass, m, bytes);
    } else {
      CombineRowsT<AndBits>(d, pass, m, bytes);
    }
  }
}

}  // namespace

void CombineRows(Rop combine, std::uint8_t* d, const std::uint8_t* const* rows, std::size_t count,
                 std::size_t bytes) {
  CombineRowsKernel(combine, d, rows, count, bytes);
}

}  // namespace gdi::kernels
