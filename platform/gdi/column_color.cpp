// Colour stretch columns: the spans of a shrinking row differ by at most one
// pixel (floor and ceiling of the ratio), so a span of K..2K pixels is read
// as two runs of K that overlap where it is shorter than 2K; AND and OR do
// not mind a pixel taken twice. Four-pixel runs are combined across lanes
// eight destination pixels at a time. Compiled with -O3, built for AVX2 too.
#include <cstring>

#include "platform/gdi/column_map.h"
#include "platform/gdi/simd.h"

namespace gdi::kernels {
namespace {

using simd::Load;
using simd::U32x4;
using simd::U32x8;

struct AndOp {
  static constexpr std::uint32_t kIdentity = ~0u;
  static constexpr std::uint32_t kKeep = kWhitePixel;  // combined pixels lose the top byte
  template <class T>
  GDI_INLINE static T Apply(T a, T b) {
    return a & b;
  }
};

struct OrOp {
  static constexpr std::uint32_t kIdentity = 0;
  static constexpr std::uint32_t kKeep = ~0u;
  template <class T>
  GDI_INLINE static T Apply(T a, T b) {
    return a | b;
  }
};

template <class Op>
GDI_INLINE std::uint32_t LoopSpan(const std::uint32_t* s, std::int32_t a, std::int32_t b) {
  std::uint32_t v = Op::kIdentity;
  for (std::int32_t x = a; x < b; ++x) v = Op::Apply(v, s[x]);
  return v & Op::kKeep;
}

// The combination of the four lanes of x.
template <class Op>
GDI_INLINE std::uint32_t Fold(U32x4 x) {
  x = Op::Apply(x, __builtin_shufflevector(x, x, 1, 0, 3, 2));
  x = Op::Apply(x, __builtin_shufflevector(x, x, 2, 3, 0, 1));
  return x[0];
}

// Lane j (and 4 + j) of the result: the combination of lanes 0-3 (4-7) of xj.
template <class Op>
GDI_INLINE U32x8 Fold4(U32x8 x0, U32x8 x1, U32x8 x2, U32x8 x3) {
  const U32x8 u0 = Op::Apply(__builtin_shufflevector(x0, x1, 0, 8, 1, 9, 4, 12, 5, 13),
                             __builtin_shufflevector(x0, x1, 2, 10, 3, 11, 6, 14, 7, 15));
  const U32x8 u1 = Op::Apply(__builtin_shufflevector(x2, x3, 0, 8, 1, 9, 4, 12, 5, 13),
                             __builtin_shufflevector(x2, x3, 2, 10, 3, 11, 6, 14, 7, 15));
  return Op::Apply(__builtin_shufflevector(u0, u1, 0, 1, 8, 9, 4, 5, 12, 13),
                   __builtin_shufflevector(u0, u1, 2, 3, 10, 11, 6, 7, 14, 15));
}

GDI_INLINE U32x8 Join(U32x4 lo, U32x4 hi) {
  return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
}

// The four-pixel vector whose lanes combine to pixel i's span, by plan.
template <class Op, ColorPlan kPlan>
struct SpanVector {
  const std::uint32_t* s;
  const std::int32_t* a;  // first
  const std::int32_t* b;  // tail
  const std::int32_t* z;  // last
  GDI_INLINE U32x4 operator()(std::size_t i) const {
    const std::uint32_t* p = s + a[i];
    const std::uint32_t* q = s + b[i];
    if constexpr (kPlan == ColorPlan::kWords4) {
      return Op::Apply(Load<U32x4>(p), Load<U32x4>(q));
    } else if constexpr (kPlan == ColorPlan::kWords8) {
      return Op::Apply(Op::Apply(Load<U32x4>(p), Load<U32x4>(p + 4)),
                       Op::Apply(Load<U32x4>(q), Load<U32x4>(q + 4)));
    } else {
      U32x4 x = Load<U32x4>(q);
      for (std::int32_t j = 0, w = z[i] - a[i]; j + 4 <= w; j += 4) {
        x = Op::Apply(x, Load<U32x4>(p + j));
      }
      return x;
    }
  }
};

template <class Op, ColorPlan kPlan>
GDI_INLINE void VectorSpans(const ColorSpans& m, std::uint32_t* d, const std::uint32_t* s) {
  const SpanVector<Op, kPlan> span{s, m.first, m.tail, m.last};
  const U32x8 keep = U32x8{} + Op::kKeep;
  std::size_t i = m.bodyBegin;
  for (; i + 8 <= m.bodyEnd; i += 8) {
    const U32x8 r = Fold4<Op>(Join(span(i), span(i + 4)), Join(span(i + 1), span(i + 5)),
                              Join(span(i + 2), span(i + 6)), Join(span(i + 3), span(i + 7)));
    simd::Store(d + i, r & keep);
  }
  for (; i < m.bodyEnd; ++i) d[i] = Fold<Op>(span(i)) & Op::kKeep;
}

template <class Op>
GDI_INLINE void CombineSpans(const ColorSpans& m, std::uint32_t* d, const std::uint32_t* s) {
  const std::int32_t* a = m.first;
  const std::int32_t* b = m.tail;
  const std::int32_t* z = m.last;
  const bool loop = m.plan == ColorPlan::kLoop;
  const std::size_t begin = loop ? m.n : m.bodyBegin, end = loop ? m.n : m.bodyEnd;
  for (std::size_t i = 0; i < begin; ++i) d[i] = LoopSpan<Op>(s, a[i], z[i]);
  switch (m.plan) {
    case ColorPlan::kPair:
      for (std::size_t i = begin; i < end; ++i) d[i] = Op::Apply(s[a[i]], s[b[i]]) & Op::kKeep;
      break;
    case ColorPlan::kWords2:
      for (std::size_t i = begin; i < end; ++i) {
        std::uint64_t x = Op::Apply(Load<std::uint64_t>(s + a[i]), Load<std::uint64_t>(s + b[i]));
        x = Op::Apply(x, x >> 32);
        d[i] = static_cast<std::uint32_t>(x) & Op::kKeep;
      }
      break;
    case ColorPlan::kWords4:
      VectorSpans<Op, ColorPlan::kWords4>(m, d, s);
      break;
    case ColorPlan::kWords8:
      VectorSpans<Op, ColorPlan::kWords8>(m, d, s);
      break;
    case ColorPlan::kWide:
      VectorSpans<Op, ColorPlan::kWide>(m, d, s);
      break;
    default:
      break;
  }
  for (std::size_t i = end; i < m.n; ++i) d[i] = LoopSpan<Op>(s, a[i], z[i]);
}

GDI_KERNEL void CombineColorSpansKernel(const ColorSpans& spans, std::uint32_t* __restrict d,
                                        const std::uint32_t* __restrict s) {
  if (spans.plan == ColorPlan::kGather) {
    for (std::size_t i = 0; i < spans.n; ++i) d[i] = s[spans.first[i]];
  } else if (spans.combine == Rop::kOr) {
    CombineSpans<OrOp>(spans, d, s);
  } else {
    CombineSpans<AndOp>(spans, d, s);
  }
}

}  // namespace

void CombineColorSpans(const ColorSpans& spans, std::uint32_t* d, const std::uint32_t* s) {
  CombineColorSpansKernel(spans, d, s);
}

}  // namespace gdi::kernels
