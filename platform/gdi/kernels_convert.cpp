// Format conversions. Those of a blit are fused with the raster operation so
// a row is read and written once: mono → colour (each source byte selects the
// lanes of eight pixels) and colour → mono (SSE2 compare-and-movemask). Then
// the rows of device-independent bitmaps: colour indices through a table,
// 24-bit pixels. Compiled with -O3.
#include <array>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gdi/kernels.h"
#include "platform/gdi/mono_words.h"
#include "platform/gdi/rop_ops.h"
#include "platform/gdi/simd.h"

namespace gdi::kernels {
namespace {

using detail::ApplyMasked;
using detail::FetchChecked;
using detail::FetchInside;
using detail::StoreBE;
using simd::U32x8;

// Table lookups stay scalar: the vectoriser turns them into spills and
// single-lane extracts that take three times as long as the plain loop
// (LookEight puts the loads together by hand).
#if defined(__clang__)
#define GDI_SCALAR_FUNCTION
#define GDI_SCALAR_LOOP _Pragma("clang loop vectorize(disable) interleave(disable)")
#else
#define GDI_SCALAR_FUNCTION __attribute__((optimize("no-tree-vectorize")))
#define GDI_SCALAR_LOOP
#endif

// True when op(d, v) is d for every colour pixel d (whose top byte is 0): a
// run of source pixels that all expand to v leaves the destination as it is.
template <class Op>
constexpr bool KeepsDestination(std::uint32_t v) {
  if constexpr (std::is_same_v<Op, ops::And>) {
    return (v & kWhitePixel) == kWhitePixel;
  } else if constexpr (Op::kReadsDestination) {
    return v == 0;
  } else {
    return false;
  }
}

template <class Op>
GDI_INLINE void ExpandMonoRows(const RowRun& rows, std::size_t dx, std::size_t sRowBytes,
                               std::size_t sx, std::size_t n, std::uint32_t zero,
                               std::uint32_t one) {
  const U32x8 bitOf = {128, 64, 32, 16, 8, 4, 2, 1};
  const U32x8 zeros = U32x8{} + zero;
  const U32x8 flip = U32x8{} + (zero ^ one);
  // Masks are mostly runs of one value; the words and bytes of a run that
  // changes nothing are passed without touching the destination.
  const bool keepZero = KeepsDestination<Op>(zero);
  const bool keepOne = KeepsDestination<Op>(one);
  // Eight pixels from the bits of a byte, first pixel in bit 7.
  const auto eight = [&](std::uint32_t* out, std::uint32_t byte) GDI_INLINE_LAMBDA {
    if ((byte == 0 && keepZero) || (byte == 0xFF && keepOne)) return;
    // Lane b of `set` is all ones when bit b of the byte is 1.
    const auto set = reinterpret_cast<U32x8>(((U32x8{} + byte) & bitOf) == bitOf);
    const U32x8 v = zeros ^ (set & flip);
    if constexpr (Op::kReadsDestination) {
      simd::Store(out, Op::Apply(simd::Load<U32x8>(out), v));
    } else {
      simd::Store(out, v);
    }
  };
  const std::size_t whole = n & ~std::size_t{31};
  // The last 1 .. 31 pixels: whole bytes as above, then one by one.
  const std::size_t left = n - whole;
  const std::uint32_t used = left != 0 ? ~0u << (32 - left) : 0u;
  for (std::size_t r = 0; r < rows.count; ++r) {
    auto* d = reinterpret_cast<std::uint32_t*>(rows.d + r * rows.dStride) + dx;
    const std::uint8_t* sRow = rows.s + r * rows.sStride;
    for (std::size_t k = 0; k < whole; k += 32) {
      const std::uint32_t w = FetchInside(sRow, sx + k);
      if ((w == 0 && keepZero) || (w == ~0u && keepOne)) continue;
      for (unsigned q = 0; q < 4; ++q) eight(d + k + 8 * q, (w >> (24 - 8 * q)) & 0xFFu);
    }
    if (left == 0) continue;
    const std::uint32_t w =
        FetchChecked(sRow, sRowBytes / 4, static_cast<std::int64_t>(sx + whole));
    if (((w & used) == 0 && keepZero) || ((w & used) == used && keepOne)) continue;
    std::uint32_t* tail = d + whole;
    std::size_t b = 0;
    for (; b + 8 <= left; b += 8) eight(tail + b, (w >> (24 - b)) & 0xFFu);
    for (; b < left; ++b) {
      const std::uint32_t v = (w >> (31 - b)) & 1u ? one : zero;
      if constexpr (Op::kReadsDestination) {
        tail[b] = Op::Apply(tail[b], v);
      } else {
        tail[b] = v;
      }
    }
  }
}

// 32 pixels -> 32 bits, pixel 0 in the most significant bit.
inline std::uint32_t ReduceWord(const std::uint32_t* s, std::uint32_t match) {
#if defined(__SSE2__)
  // Compare 16 pixels at a time; movemask gives pixel i in bit i, so the two
  // 16-bit halves are bit-reversed through a byte table.
  static constexpr auto kReverse = [] {
    std::array<std::uint8_t, 256> t{};
    for (unsigned v = 0; v < 256; ++v) {
      unsigned r = 0;
      for (unsigned b = 0; b < 8; ++b) r |= ((v >> b) & 1u) << (7 - b);
      t[v] = static_cast<std::uint8_t>(r);
    }
    return t;
  }();
  const __m128i key = _mm_set1_epi32(static_cast<int>(match));
  const __m128i low = _mm_set1_epi32(static_cast<int>(kWhitePixel));
  std::uint32_t out = 0;
  for (unsigned half = 0; half < 2; ++half) {
    const std::uint32_t* p = s + 16 * half;
    auto eq = [&](unsigned k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * k));
      return _mm_cmpeq_epi32(_mm_and_si128(v, low), key);
    };
    const __m128i a = _mm_packs_epi32(eq(0), eq(1));
    const __m128i b = _mm_packs_epi32(eq(2), eq(3));
    const auto bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(a, b)));
    const std::uint32_t msbFirst =
        (static_cast<std::uint32_t>(kReverse[bits & 0xFF]) << 8) | kReverse[bits >> 8];
    out |= msbFirst << (16 - 16 * half);
  }
  return out;
#else
  std::uint32_t w = 0;
  for (unsigned b = 0; b < 32; ++b) {
    w |= static_cast<std::uint32_t>((s[b] & kWhitePixel) == match) << (31 - b);
  }
  return w;
#endif
}

// Pixels [from, to) of a word (0 <= from < to <= 32) from s[0, to - from),
// placed as in the word: pixel b in bit 31 - b.
inline std::uint32_t ReducePart(const std::uint32_t* s, unsigned from, unsigned to,
                                std::uint32_t match) {
  if (from == 0 && to == 32) return ReduceWord(s, match);
  std::uint32_t w = 0;
  for (unsigned b = 0; b < to - from; ++b) {
    w = (w << 1) | static_cast<std::uint32_t>((s[b] & kWhitePixel) == match);
  }
  return w << (32 - to);
}

template <class Op>
void ReduceColorRopT(std::uint8_t* dRow, std::size_t dx, const std::uint32_t* s, std::size_t n,
                     std::uint32_t match) {
  const std::size_t end = dx + n;
  const std::size_t first = dx >> 5;
  const std::size_t last = (end - 1) >> 5;
  const auto headBit = static_cast<unsigned>(dx & 31);
  const auto tailBits = static_cast<unsigned>(end - 32 * last);  // 1 .. 32
  const std::uint32_t headMask = ~0u >> headBit;
  const std::uint32_t tailMask = ~0u << (32 - tailBits);
  if (first == last) {
    ApplyMasked<Op>(dRow + 4 * first, ReducePart(s, headBit, tailBits, match), headMask & tailMask);
    return;
  }
  ApplyMasked<Op>(dRow + 4 * first, ReducePart(s, headBit, 32, match), headMask);
  // Destination word j takes source pixels from 32 j - dx on.
  const std::uint32_t* p = s + (32 - headBit);
  for (std::size_t j = first + 1; j < last; ++j, p += 32) {
    std::uint8_t* w = dRow + 4 * j;
    StoreBE(w, Op::Apply(detail::LoadBE(w), ReduceWord(p, match)));
  }
  ApplyMasked<Op>(dRow + 4 * last, ReducePart(p, 0, tailBits, match), tailMask);
}

GDI_KERNEL void ExpandMonoRopKernel(Rop op, const RowRun& rows, std::size_t dx,
                                    std::size_t sRowBytes, std::size_t sx, std::size_t n,
                                    std::uint32_t zero, std::uint32_t one) {
  // A switch, not ops::Dispatch: the loops must be inlined into each build.
  switch (op) {
    case Rop::kCopy:
      return ExpandMonoRows<ops::Copy>(rows, dx, sRowBytes, sx, n, zero, one);
    case Rop::kAnd:
      return ExpandMonoRows<ops::And>(rows, dx, sRowBytes, sx, n, zero, one);
    case Rop::kXor:
      return ExpandMonoRows<ops::Xor>(rows, dx, sRowBytes, sx, n, zero, one);
    case Rop::kAndNot:
      return ExpandMonoRows<ops::AndNot>(rows, dx, sRowBytes, sx, n, zero, one);
    case Rop::kOr:
      return ExpandMonoRows<ops::Or>(rows, dx, sRowBytes, sx, n, zero, one);
    default:
      return;
  }
}

// d[0, 8) = pixel.
inline void FillEight(std::uint32_t* d, std::uint32_t pixel) {
#if defined(__SSE2__)
  const __m128i four = _mm_set1_epi32(static_cast<int>(pixel));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), four);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4), four);
#else
  const std::uint64_t two = pixel * 0x0000000100000001u;
  for (std::size_t k = 0; k < 8; k += 2) std::memcpy(d + k, &two, 8);
#endif
}

// d[0, 8) = the pixels of the eight indices in x, first in its low byte:
// four table loads gathered in a register and stored at once, a store for
// four pixels instead of one a pixel (which bounded the plain loop).
inline void LookEight(std::uint32_t* __restrict d, std::uint64_t x,
                      const std::uint32_t* __restrict lut) {
#if defined(__SSE2__)
  const auto at = [lut](std::uint64_t k) { return _mm_cvtsi32_si128(static_cast<int>(lut[k])); };
  for (unsigned half = 0; half < 2; ++half, x >>= 32) {
    const __m128i low = _mm_unpacklo_epi32(at(x & 0xFF), at((x >> 8) & 0xFF));
    const __m128i high = _mm_unpacklo_epi32(at((x >> 16) & 0xFF), at((x >> 24) & 0xFF));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * half), _mm_unpacklo_epi64(low, high));
  }
#else
  for (std::size_t k = 0; k < 8; k += 4, x >>= 32) {
    const std::uint32_t a = lut[x & 0xFF], b = lut[(x >> 8) & 0xFF], c = lut[(x >> 16) & 0xFF],
                        e = lut[(x >> 24) & 0xFF];
    d[k] = a;
    d[k + 1] = b;
    d[k + 2] = c;
    d[k + 3] = e;
  }
#endif
}

}  // namespace

GDI_SCALAR_FUNCTION void Index8ToColor(std::uint32_t* __restrict d,
                                       const std::uint8_t* __restrict s, std::size_t n,
                                       const std::uint32_t* __restrict lut) {
  std::size_t i = 0;
  GDI_SCALAR_LOOP
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x;
    std::memcpy(&x, s + i, 8);
    // Eight equal indices (flat areas, screen captures): one lookup.
    if (x == (x & 0xFF) * 0x0101010101010101u) {
      FillEight(d + i, lut[x & 0xFF]);
    } else {
      LookEight(d + i, x, lut);
    }
  }
  GDI_SCALAR_LOOP
  for (; i < n; ++i) d[i] = lut[s[i]];
}

GDI_SCALAR_FUNCTION void Index4ToColor(std::uint32_t* __restrict d,
                                       const std::uint8_t* __restrict s, std::size_t n,
                                       const std::uint32_t* __restrict lut) {
  const std::size_t pairs = n / 2;
  GDI_SCALAR_LOOP
  for (std::size_t i = 0; i < pairs; ++i) {
    d[2 * i] = lut[s[i] >> 4];
    d[2 * i + 1] = lut[s[i] & 15];
  }
  if (n & 1) d[n - 1] = lut[s[pairs] >> 4];
}

void Bgr24ToColor(std::uint32_t* __restrict d, const std::uint8_t* __restrict s, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    d[i] = static_cast<std::uint32_t>(s[3 * i]) | (static_cast<std::uint32_t>(s[3 * i + 1]) << 8) |
           (static_cast<std::uint32_t>(s[3 * i + 2]) << 16);
  }
}

void ExpandMonoRop(Rop op, const RowRun& rows, std::size_t dx, std::size_t sRowBytes,
                   std::size_t sx, std::size_t n, std::uint32_t zero, std::uint32_t one) {
  ExpandMonoRopKernel(op, rows, dx, sRowBytes, sx, n, zero, one);
}

void ReduceColor(std::uint8_t* __restrict d, const std::uint32_t* __restrict s, std::size_t n,
                 std::uint32_t match) {
  std::size_t k = 0;
  for (; k + 32 <= n; k += 32) StoreBE(d + k / 8, ReduceWord(s + k, match));
  if (k < n) StoreBE(d + k / 8, ReducePart(s + k, 0, static_cast<unsigned>(n - k), match));
}

void ReduceColorRop(Rop op, const RowRun& rows, std::size_t dx, std::size_t sx, std::size_t n,
                    std::uint32_t match) {
  if (n == 0) return;
  ops::Dispatch(op, [&]<class Op>(Op) {
    for (std::size_t k = 0; k < rows.count; ++k) {
      ReduceColorRopT<Op>(rows.d + k * rows.dStride, dx,
                          reinterpret_cast<const std::uint32_t*>(rows.s + k * rows.sStride) + sx, n,
                          match);
    }
  });
}

}  // namespace gdi::kernels
