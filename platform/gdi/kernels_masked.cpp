// A mono mask ANDed into colour rows and a colour source XORed after it, in
// one pass: the pair that lays a premultiplied picture over what is there
// reads and writes the destination once instead of twice. Compiled with -O3,
// built for AVX2 too.
#include "platform/gdi/kernels_masked.h"

#include "platform/gdi/mono_words.h"
#include "platform/gdi/simd.h"

namespace gdi::kernels {
namespace {

using detail::FetchChecked;
using detail::FetchInside;
using simd::Load;
using simd::Store;
using simd::U32x8;

GDI_INLINE void MaskedXorRow(std::uint32_t* __restrict d, const std::uint32_t* __restrict c,
                             const std::uint8_t* __restrict mRow, std::size_t mRowBytes,
                             std::size_t mx, std::size_t n, std::uint32_t zero, std::uint32_t one) {
  const U32x8 bitOf = {128, 64, 32, 16, 8, 4, 2, 1};
  const U32x8 zeros = U32x8{} + zero;
  const U32x8 flip = U32x8{} + (zero ^ one);
  // Eight pixels from the bits of a byte, first pixel in bit 7.
  const auto eight = [&](std::size_t at, std::uint32_t bits) GDI_INLINE_LAMBDA {
    // Lane b of `set` is all ones when bit b of the byte is 1.
    const auto set = reinterpret_cast<U32x8>(((U32x8{} + bits) & bitOf) == bitOf);
    const U32x8 m = zeros ^ (set & flip);
    Store(d + at, (Load<U32x8>(d + at) & m) ^ Load<U32x8>(c + at));
  };
  std::size_t k = 0;
  for (; k + 32 <= n; k += 32) {
    const std::uint32_t w = FetchInside(mRow, mx + k);
    for (unsigned q = 0; q < 4; ++q) eight(k + 8 * q, (w >> (24 - 8 * q)) & 0xFFu);
  }
  if (k == n) return;
  // The last 1 .. 31 pixels: whole bytes as above, then one by one.
  const std::uint32_t w = FetchChecked(mRow, mRowBytes / 4, static_cast<std::int64_t>(mx + k));
  std::size_t b = 0;
  for (; k + b + 8 <= n; b += 8) eight(k + b, (w >> (24 - b)) & 0xFFu);
  for (; k + b < n; ++b) {
    const std::uint32_t m = (w >> (31 - b)) & 1u ? one : zero;
    d[k + b] = (d[k + b] & m) ^ c[k + b];
  }
}

GDI_KERNEL void MaskedXorKernel(const RowRun& rows, std::size_t dx, std::size_t cx,
                                const MaskRun& mask, std::size_t n) {
  for (std::size_t k = 0; k < rows.count; ++k) {
    MaskedXorRow(reinterpret_cast<std::uint32_t*>(rows.d + k * rows.dStride) + dx,
                 reinterpret_cast<const std::uint32_t*>(rows.s + k * rows.sStride) + cx,
                 mask.m + k * mask.mStride, mask.mRowBytes, mask.mx, n, mask.zero, mask.one);
  }
}

}  // namespace

void MaskedXorRows(const RowRun& rows, std::size_t dx, std::size_t cx, const MaskRun& mask,
                   std::size_t n) {
  if (n == 0) return;
  MaskedXorKernel(rows, dx, cx, mask, n);
}

}  // namespace gdi::kernels
