// A mono mask ANDed into colour rows and a colour source XORed after it, in
// one pass: the pair that lays a premultiplied picture over what is there
// reads and writes the destination once instead of twice. Compiled with -O3,
// built for AVX2 too.
#include "platform/gdi/kernels_masked.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/index_words.h"
#include "platform/gdi/kernel_table.h"
#include "platform/gdi/mono_words.h"
#include "platform/gdi/simd.h"

namespace gdi::kernels {
namespace {

using detail::FetchChecked;
using detail::FetchInside;
using detail::Fill32;
using detail::OneIndex;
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

// Indices are looked up 32 at a time (a word of the mask) into a row on the
// stack (with byte permutes where the processor has them, else scalar), the
// masked pass vectorised. The two common
// words cost less: a clear one over pixels of one black index (what a
// premultiplied picture holds where it is transparent) changes nothing, and
// an opaque one that clears the destination is the lookup alone.
GDI_KERNEL void MaskedXorIndexedKernel(const RowRun& rows, std::size_t dx, std::size_t cx,
                                       const MaskRun& mask, std::size_t n, const std::uint32_t* lut,
                                       const LutPlanes* planes) {
  alignas(64) std::uint32_t colours[64];
  const bool clearKeeps = (mask.one & kWhitePixel) == kWhitePixel;
  const bool opaqueClears = mask.zero == 0;
  for (std::size_t k = 0; k < rows.count; ++k) {
    auto* d = reinterpret_cast<std::uint32_t*>(rows.d + k * rows.dStride) + dx;
    const std::uint8_t* s = rows.s + k * rows.sStride + cx;
    const std::uint8_t* m = mask.m + k * mask.mStride;
    std::size_t i = 0;
    // With byte permutes: 64 pixels (two words of the mask) a step.
    for (; planes != nullptr && i + 64 <= n; i += 64) {
      const std::uint32_t w0 = FetchInside(m, mask.mx + i);
      const std::uint32_t w1 = FetchInside(m, mask.mx + i + 32);
      if (w0 == ~0u && w1 == ~0u && clearKeeps && OneIndex(s + i) && OneIndex(s + i + 32) &&
          s[i] == s[i + 32] && lut[s[i]] == 0)
        continue;
      if ((w0 | w1) == 0 && opaqueClears) {
        Lookup64(d + i, s + i, 1, *planes);
        continue;
      }
      Lookup64(colours, s + i, 1, *planes);
      MaskedXorRow(d + i, colours, m, mask.mRowBytes, mask.mx + i, 64, mask.zero, mask.one);
    }
    for (; i + 32 <= n; i += 32) {
      const std::uint32_t w = FetchInside(m, mask.mx + i);
      const bool one = OneIndex(s + i);
      if (w == ~0u && clearKeeps && one && lut[s[i]] == 0) continue;
      std::uint32_t* to = w == 0 && opaqueClears ? d + i : colours;
      if (one) {
        Fill32(to, lut[s[i]]);
      } else {
        Index8ToColor(to, s + i, 32, lut);
      }
      if (to != colours) continue;
      MaskedXorRow(d + i, colours, m, mask.mRowBytes, mask.mx + i, 32, mask.zero, mask.one);
    }
    if (i < n) {
      Index8ToColor(colours, s + i, n - i, lut);
      MaskedXorRow(d + i, colours, m, mask.mRowBytes, mask.mx + i, n - i, mask.zero, mask.one);
    }
  }
}

}  // namespace

void MaskedXorIndexedRows(const RowRun& rows, std::size_t dx, std::size_t cx, const MaskRun& mask,
                          std::size_t n, const std::uint32_t* lut) {
  if (n == 0) return;
  const IndexLookup lookup(lut, n, rows.count * n);
  MaskedXorIndexedKernel(rows, dx, cx, mask, n, lut, lookup.Planes());
}

void MaskedXorRows(const RowRun& rows, std::size_t dx, std::size_t cx, const MaskRun& mask,
                   std::size_t n) {
  if (n == 0) return;
  MaskedXorKernel(rows, dx, cx, mask, n);
}

}  // namespace gdi::kernels
