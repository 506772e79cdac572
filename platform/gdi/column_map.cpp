// Stretch columns: the spans of a shrinking row differ by at most one pixel
// (floor and ceiling of the ratio), so a span of K..2K pixels is read as two
// runs of K that overlap where it is shorter than 2K; AND and OR do not mind
// a pixel taken twice. Compiled with -O3.
#include "platform/gdi/column_map.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gdi/mono_words.h"

namespace gdi::kernels {
namespace {

using detail::MonoAllOnes;
using detail::MonoAnyOne;
using detail::StoreBE;

struct AndOp {
  static constexpr std::uint32_t kIdentity = ~0u;
  static constexpr std::uint32_t kKeep = kWhitePixel;  // combined pixels lose the top byte
  static std::uint32_t Apply(std::uint32_t a, std::uint32_t b) { return a & b; }
  static std::uint64_t Apply(std::uint64_t a, std::uint64_t b) { return a & b; }
#if defined(__SSE2__)
  static __m128i Apply(__m128i a, __m128i b) {
    return _mm_and_si128(a, b);
  }
#endif
};

struct OrOp {
  static constexpr std::uint32_t kIdentity = 0;
  static constexpr std::uint32_t kKeep = ~0u;
  static std::uint32_t Apply(std::uint32_t a, std::uint32_t b) { return a | b; }
  static std::uint64_t Apply(std::uint64_t a, std::uint64_t b) { return a | b; }
#if defined(__SSE2__)
  static __m128i Apply(__m128i a, __m128i b) {
    return _mm_or_si128(a, b);
  }
#endif
};

template <class Op>
std::uint32_t LoopSpan(const std::uint32_t* s, std::int32_t a, std::int32_t b) {
  std::uint32_t v = Op::kIdentity;
  for (std::int32_t x = a; x < b; ++x) v = Op::Apply(v, s[x]);
  return v & Op::kKeep;
}

std::uint64_t Load64(const void* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

#if defined(__SSE2__)
__m128i Load128(const std::uint32_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The combination of the four lanes of x.
template <class Op>
std::uint32_t Fold(__m128i x) {
  x = Op::Apply(x, _mm_shuffle_epi32(x, _MM_SHUFFLE(2, 3, 0, 1)));
  x = Op::Apply(x, _mm_shuffle_epi32(x, _MM_SHUFFLE(1, 0, 3, 2)));
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(x));
}

// Lane j: the combination of the four lanes of xj.
template <class Op>
__m128i Fold4(__m128i x0, __m128i x1, __m128i x2, __m128i x3) {
  const __m128i u0 = Op::Apply(_mm_unpacklo_epi32(x0, x1), _mm_unpackhi_epi32(x0, x1));
  const __m128i u1 = Op::Apply(_mm_unpacklo_epi32(x2, x3), _mm_unpackhi_epi32(x2, x3));
  return Op::Apply(_mm_unpacklo_epi64(u0, u1), _mm_unpackhi_epi64(u0, u1));
}

// Pixels [i, end) whose spans are read as four-pixel vectors by span(i).
template <class Op, class Span>
void VectorSpans(std::uint32_t* d, std::size_t i, std::size_t end, Span span) {
  const __m128i keep = _mm_set1_epi32(static_cast<int>(Op::kKeep));
  for (; i + 4 <= end; i += 4) {
    const __m128i r = Fold4<Op>(span(i), span(i + 1), span(i + 2), span(i + 3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_and_si128(r, keep));
  }
  for (; i < end; ++i) d[i] = Fold<Op>(span(i)) & Op::kKeep;
}
#endif

}  // namespace

void ColumnMap::Prepare(Rop combine, bool single, const std::int32_t* first,
                        const std::int32_t* last, std::size_t n, bool colour,
                        std::size_t monoRowBytes) {
  combine_ = combine;
  single_ = single || combine == Rop::kCopy;
  first_.assign(first, first + n);
  last_.assign(last, last + n);
  if (colour) {
    PrepareColor();
  } else {
    PrepareMono(monoRowBytes);
  }
}

void ColumnMap::PrepareColor() {
  const std::size_t n = first_.size();
  bodyBegin_ = 0;
  bodyEnd_ = n;
  if (n == 0) {
    plan_ = ColorPlan::kLoop;
    return;
  }
  if (single_) {
    plan_ = ColorPlan::kGather;
    return;
  }
  auto len = [&](std::size_t i) { return last_[i] - first_[i]; };
  // Only the first and last spans can be cut by the source bitmap's edges:
  // the run width comes from the others.
  const std::size_t lo = n > 2 ? 1 : 0, hi = n > 2 ? n - 1 : n;
  std::int32_t shortest = len(lo);
  for (std::size_t i = lo; i < hi; ++i) shortest = std::min(shortest, len(i));
  std::int32_t k;
  if (shortest >= 16) {
    plan_ = ColorPlan::kWide;
    k = 4;
  } else {
    k = static_cast<std::int32_t>(std::bit_floor(static_cast<unsigned>(shortest)));
    plan_ = k == 1   ? ColorPlan::kPair
            : k == 2 ? ColorPlan::kWords2
            : k == 4 ? ColorPlan::kWords4
                     : ColorPlan::kWords8;
  }
#if !defined(__SSE2__)
  if (k >= 4) plan_ = ColorPlan::kLoop;
#endif
  auto fits = [&](std::size_t i) {
    return plan_ == ColorPlan::kWide ? len(i) >= 4 : len(i) >= k && len(i) <= 2 * k;
  };
  for (std::size_t i = lo; i < hi; ++i) {
    if (!fits(i)) plan_ = ColorPlan::kLoop;
  }
  if (plan_ == ColorPlan::kLoop) return;
  if (!fits(0)) bodyBegin_ = 1;
  if (!fits(n - 1)) bodyEnd_ = n - 1;
  tail_.resize(n);
  for (std::size_t i = 0; i < n; ++i) tail_[i] = last_[i] - k;
}

void ColumnMap::PrepareMono(std::size_t rowBytes) {
  const std::size_t n = first_.size();
  monoRowBytes_ = rowBytes;
  probes_.resize(n);
  probed_ = 0;
  for (; probed_ < n; ++probed_) {
    const auto x = static_cast<std::uint32_t>(first_[probed_]);
    const auto width = single_ ? 1u : static_cast<std::uint32_t>(last_[probed_] - first_[probed_]);
    const std::uint32_t byte = x >> 3, bit = x & 7;
    // Spans are non-decreasing: once one reaches past the row, so do the rest.
    if (bit + width > 32 || byte + 4 > rowBytes) break;
    std::uint32_t mask = (~0u >> bit) & (~0u << (32 - bit - width));
    if constexpr (std::endian::native == std::endian::little) mask = __builtin_bswap32(mask);
    probes_[probed_] = {mask, byte};
  }
  groupMasks_.resize(probed_ / 4 * 4);
  for (std::size_t i = 0; i < groupMasks_.size(); ++i) {
    groupMasks_[i] = probes_[i / 4 * 4 + 3 - i % 4].mask;
  }
}

void ColumnMap::ColorRow(std::uint32_t* __restrict d, const std::uint32_t* __restrict s) const {
  const std::size_t n = first_.size();
  const std::int32_t* a = first_.data();
  if (plan_ == ColorPlan::kGather) {
    for (std::size_t i = 0; i < n; ++i) d[i] = s[a[i]];
    return;
  }
  auto run = [&]<class Op>(Op) {
    const std::int32_t* z = last_.data();
    const std::int32_t* b = tail_.data();
    std::size_t begin = bodyBegin_, end = bodyEnd_;
    if (plan_ == ColorPlan::kLoop) begin = end = n;
    for (std::size_t i = 0; i < begin; ++i) d[i] = LoopSpan<Op>(s, a[i], z[i]);
    switch (plan_) {
      case ColorPlan::kPair:
        for (std::size_t i = begin; i < end; ++i) d[i] = Op::Apply(s[a[i]], s[b[i]]) & Op::kKeep;
        break;
      case ColorPlan::kWords2:
        for (std::size_t i = begin; i < end; ++i) {
          const std::uint64_t x = Op::Apply(Load64(s + a[i]), Load64(s + b[i]));
          d[i] = Op::Apply(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(x >> 32)) &
                 Op::kKeep;
        }
        break;
#if defined(__SSE2__)
      case ColorPlan::kWords4:
        VectorSpans<Op>(d, begin, end, [&](std::size_t i) {
          return Op::Apply(Load128(s + a[i]), Load128(s + b[i]));
        });
        break;
      case ColorPlan::kWords8:
        VectorSpans<Op>(d, begin, end, [&](std::size_t i) {
          return Op::Apply(Op::Apply(Load128(s + a[i]), Load128(s + a[i] + 4)),
                           Op::Apply(Load128(s + b[i]), Load128(s + b[i] + 4)));
        });
        break;
      case ColorPlan::kWide:
        VectorSpans<Op>(d, begin, end, [&](std::size_t i) {
          const std::uint32_t* p = s + a[i];
          __m128i x = Load128(s + b[i]);
          for (std::int32_t j = 0, w = z[i] - a[i]; j + 4 <= w; j += 4)
            x = Op::Apply(x, Load128(p + j));
          return x;
        });
        break;
#endif
      default:
        break;
    }
    for (std::size_t i = end; i < n; ++i) d[i] = LoopSpan<Op>(s, a[i], z[i]);
  };
  if (combine_ == Rop::kOr) {
    run(OrOp{});
  } else {
    run(AndOp{});
  }
}

namespace {

std::uint32_t Load32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

void ColumnMap::MonoRow(std::uint8_t* d, const std::uint8_t* sRow) const {
  const std::size_t n = first_.size();
  const bool all = combine_ == Rop::kAnd && !single_;  // else: any bit (the one bit when single)
  const MonoProbe* probes = probes_.data();
  std::size_t i = 0;
#if defined(__SSE2__)
  // 32 pixels per word, four per vector test: pixel i in lane 3, so the sign
  // mask has it in its most significant bit.
  const std::uint32_t* masks = groupMasks_.data();
  const std::size_t grouped = groupMasks_.size();
  for (; i + 32 <= grouped; i += 32) {
    std::uint32_t word = 0;
    for (std::size_t g = i; g < i + 32; g += 4) {
      const __m128i w = _mm_set_epi32(static_cast<int>(Load32(sRow + probes[g].byte)),
                                      static_cast<int>(Load32(sRow + probes[g + 1].byte)),
                                      static_cast<int>(Load32(sRow + probes[g + 2].byte)),
                                      static_cast<int>(Load32(sRow + probes[g + 3].byte)));
      const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(masks + g));
      const __m128i hit = _mm_and_si128(w, m);
      const __m128i eq = all ? _mm_cmpeq_epi32(hit, m) : _mm_cmpeq_epi32(hit, _mm_setzero_si128());
      const auto bits = static_cast<std::uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(eq)));
      word = (word << 4) | (all ? bits : bits ^ 15u);
    }
    StoreBE(d, word);
    d += 4;
  }
#endif
  // The rest one pixel at a time.
  std::uint32_t word = 0;
  unsigned filled = 0;
  for (; i < n; ++i) {
    std::uint32_t bit;
    if (i < probed_) {
      const std::uint32_t hit = Load32(sRow + probes[i].byte) & probes[i].mask;
      bit = all ? hit == probes[i].mask : hit != 0;
    } else {
      const auto x = static_cast<std::size_t>(first_[i]);
      const auto width = static_cast<std::size_t>(last_[i] - first_[i]);
      if (single_) {
        bit = (sRow[x >> 3] >> (7 - (x & 7))) & 1u;
      } else if (all) {
        bit = MonoAllOnes(sRow, monoRowBytes_, x, width);
      } else {
        bit = MonoAnyOne(sRow, monoRowBytes_, x, width);
      }
    }
    word = (word << 1) | bit;
    if (++filled == 32) {
      StoreBE(d, word);
      d += 4;
      word = 0;
      filled = 0;
    }
  }
  if (filled != 0) StoreBE(d, word << (32 - filled));
}

}  // namespace gdi::kernels
