// A mono mask ANDed into colour rows and a colour source XORed after it, in
// one pass: the pair that lays a premultiplied picture over what is there
// reads and writes the destination once instead of twice. A frame laid into
// the composite also ANDs its mask into the composite's mask, row by row in
// the same pass. Compiled with -O3, built for AVX2 too; with AVX-512 VBMI
// (the byte-permute lookup) one kernel takes every width through masked
// loads and stores, so a narrow frame costs no scalar tails.
#include "platform/gdi/kernels_masked.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/index_words.h"
#include "platform/gdi/kernel_table.h"
#include "platform/gdi/mono_words.h"
#include "platform/gdi/rop_ops.h"
#include "platform/gdi/simd.h"

#if defined(__x86_64__)
#include "platform/gdi/lookup_512.h"
#endif

namespace gdi::kernels {
namespace {

using detail::FetchChecked;
using detail::FetchInside;
using detail::Fill32;
using detail::MonoRowOp;
using detail::OneIndex;
using simd::Load;
using simd::Store;
using simd::U32x8;

// The mask ANDed into row k of the mono rows beside the colour rows.
GDI_INLINE void AndInto(const MonoAndRun* into, std::size_t k, const std::uint8_t* mRow,
                        const MaskRun& mask, std::size_t n) {
  if (into != nullptr)
    MonoRowOp<ops::And>(into->d + k * into->dStride, into->dx, mRow, mask.mRowBytes, mask.mx, n);
}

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
                                const MaskRun& mask, std::size_t n, const MonoAndRun* into) {
  for (std::size_t k = 0; k < rows.count; ++k) {
    const std::uint8_t* m = mask.m + k * mask.mStride;
    AndInto(into, k, m, mask, n);
    MaskedXorRow(reinterpret_cast<std::uint32_t*>(rows.d + k * rows.dStride) + dx,
                 reinterpret_cast<const std::uint32_t*>(rows.s + k * rows.sStride) + cx, m,
                 mask.mRowBytes, mask.mx, n, mask.zero, mask.one);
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
                                       const LutPlanes* planes, const MonoAndRun* into) {
  alignas(64) std::uint32_t colours[64];
  const bool clearKeeps = (mask.one & kWhitePixel) == kWhitePixel;
  const bool opaqueClears = mask.zero == 0;
  for (std::size_t k = 0; k < rows.count; ++k) {
    auto* d = reinterpret_cast<std::uint32_t*>(rows.d + k * rows.dStride) + dx;
    const std::uint8_t* s = rows.s + k * rows.sStride + cx;
    const std::uint8_t* m = mask.m + k * mask.mStride;
    AndInto(into, k, m, mask, n);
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

#if defined(__x86_64__)

GDI_INLINE std::uint64_t ReverseBitsInBytes(std::uint64_t x) {
  x = ((x >> 1) & 0x5555555555555555u) | ((x & 0x5555555555555555u) << 1);
  x = ((x >> 2) & 0x3333333333333333u) | ((x & 0x3333333333333333u) << 2);
  return ((x >> 4) & 0x0F0F0F0F0F0F0F0Fu) | ((x & 0x0F0F0F0F0F0F0F0Fu) << 4);
}

// Mask pixels [bit, bit + 64) of a row of rowBytes bytes as lanes, pixel
// bit + j in bit j (pixels past the row 0); bit lies inside the row. One
// masked load: no read past the row.
GDI_VBMI inline std::uint64_t MaskLanes(const std::uint8_t* row, std::size_t rowBytes,
                                        std::size_t bit) {
  const std::size_t byte = bit / 8;
  const unsigned r = bit % 8;
  const std::size_t avail = std::min<std::size_t>(9, rowBytes - byte);
  const __m128i bytes =
      _mm512_castsi512_si128(_mm512_maskz_loadu_epi8((__mmask64{1} << avail) - 1, row + byte));
  const std::uint64_t lo = ReverseBitsInBytes(static_cast<std::uint64_t>(_mm_cvtsi128_si64(bytes)));
  if (r == 0) return lo;
  const auto next = static_cast<std::uint64_t>(_mm_extract_epi8(bytes, 8));
  return (lo >> r) | (ReverseBitsInBytes(next) << (64 - r));
}

// Sixteen pixels at a time under lane masks: every width, no tails. The
// destination is memory-bound, and the bookkeeping of a step costs as much
// as its vector work, so the common steps are decided once for all 64
// pixels: all opaque (where that clears the destination) is the colours
// stored, unread; 64 equal indices (a flat area) are one pixel, not a
// lookup, and when all clear over black they keep the destination. Only a
// step that mixes clear and opaque pixels goes sixteen by sixteen.
template <bool kIndexed>
GDI_VBMI void MaskedXor512(const RowRun& rows, std::size_t dx, std::size_t cx, const MaskRun& mask,
                           std::size_t n, const std::uint32_t* lut, const LutPlanes* planes,
                           const MonoAndRun* into) {
  vbmi::PlaneRegisters r;
  if constexpr (kIndexed) r = vbmi::LoadPlanes(*planes);
  const __m512i zeros = _mm512_set1_epi32(static_cast<int>(mask.zero));
  const __m512i ones = _mm512_set1_epi32(static_cast<int>(mask.one));
  const bool clearKeeps = (mask.one & kWhitePixel) == kWhitePixel;
  const bool opaqueClears = mask.zero == 0;
  // The mono rows first: a call between the colour rows would make the
  // planes' registers go to the stack and back every row.
  for (std::size_t k = 0; into != nullptr && k < rows.count; ++k)
    AndInto(into, k, mask.m + k * mask.mStride, mask, n);
  for (std::size_t k = 0; k < rows.count; ++k) {
    const std::uint8_t* m = mask.m + k * mask.mStride;
    auto* d = reinterpret_cast<std::uint32_t*>(rows.d + k * rows.dStride) + dx;
    const std::uint8_t* s = rows.s + k * rows.sStride;
    for (std::size_t i = 0; i < n; i += 64) {
      const std::size_t left = n - i;
      const __mmask64 live = left >= 64 ? ~__mmask64{0} : (__mmask64{1} << left) - 1;
      const std::uint64_t clear = MaskLanes(m, mask.mRowBytes, mask.mx + i);
      __m512i c[4];
      if constexpr (kIndexed) {
        const __m512i idx = _mm512_maskz_loadu_epi8(live, s + cx + i);
        const std::uint8_t first = s[cx + i];
        if (_mm512_mask_cmpneq_epi8_mask(live, idx, _mm512_set1_epi8(static_cast<char>(first))) ==
            0) {
          // One index (a flat area): no lookup; all clear over black keeps all.
          if ((clear & live) == live && clearKeeps && lut[first] == 0) continue;
          c[0] = c[1] = c[2] = c[3] = _mm512_set1_epi32(static_cast<int>(lut[first]));
        } else {
          vbmi::Lookup64Pixels(r, idx, c);
        }
      }
      if constexpr (!kIndexed) {
        const auto* src = reinterpret_cast<const std::uint32_t*>(s) + cx + i;
        for (unsigned g = 0; g < 4; ++g)
          c[g] = _mm512_maskz_loadu_epi32(static_cast<__mmask16>(live >> (16 * g)), src + 16 * g);
      }
      std::uint32_t* at = d + i;
      const std::uint64_t clearLive = clear & live;
      if (clearLive == 0 && opaqueClears) {
        // All opaque: the colours alone, nothing read.
        if (live == ~__mmask64{0}) {
          for (unsigned g = 0; g < 4; ++g) _mm512_storeu_si512(at + 16 * g, c[g]);
        } else {
          for (unsigned g = 0; g < 4; ++g)
            _mm512_mask_storeu_epi32(at + 16 * g, static_cast<__mmask16>(live >> (16 * g)), c[g]);
        }
        continue;
      }
      for (unsigned g = 0; g < 4; ++g) {
        const auto lanes = static_cast<__mmask16>(live >> (16 * g));
        if (lanes == 0) break;
        const auto clearLanes = static_cast<__mmask16>(clear >> (16 * g));
        // All clear over black: nothing to write.
        if ((clearLanes & lanes) == lanes && clearKeeps &&
            _mm512_mask_test_epi32_mask(lanes, c[g], c[g]) == 0)
          continue;
        const __m512i keep = _mm512_mask_blend_epi32(clearLanes, zeros, ones);
        const __m512i old = _mm512_maskz_loadu_epi32(lanes, at + 16 * g);
        _mm512_mask_storeu_epi32(at + 16 * g, lanes,
                                 _mm512_xor_si512(_mm512_and_si512(old, keep), c[g]));
      }
    }
  }
}

#endif

}  // namespace

void MaskedXorRows(const RowRun& rows, std::size_t dx, std::size_t cx, const MaskRun& mask,
                   std::size_t n, const std::uint32_t* lut, const MonoAndRun* into) {
  if (n == 0) return;
#if defined(__x86_64__)
  if (ActiveLookup() == Lookup::kBytePermute) {
    if (lut != nullptr) {
      MaskedXor512<true>(rows, dx, cx, mask, n, lut, &PlanesOf(lut), into);
    } else {
      MaskedXor512<false>(rows, dx, cx, mask, n, nullptr, nullptr, into);
    }
    return;
  }
#endif
  if (lut == nullptr) {
    MaskedXorKernel(rows, dx, cx, mask, n, into);
    return;
  }
  const IndexLookup lookup(lut, n, rows.count * n);
  MaskedXorIndexedKernel(rows, dx, cx, mask, n, lut, lookup.Planes(), into);
}

}  // namespace gdi::kernels
