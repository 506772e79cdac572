// Mono stretch columns: a span is tested as one load masked to its bits, four
// neighbouring spans against one 64-bit load in the lanes of a vector.
// Compiled with -O3, built for AVX2 too.
#include "platform/gdi/column_map.h"
#include "platform/gdi/mono_words.h"
#include "platform/gdi/simd.h"

namespace gdi::kernels {
namespace {

using detail::StoreBE;
using simd::Load;
using U64x4 = std::uint64_t __attribute__((vector_size(32)));

// Bits packed most significant first into 32-bit big-endian words.
class BitWriter {
 public:
  explicit BitWriter(std::uint8_t* d) : d_(d) {}
  GDI_INLINE void Put(std::uint32_t bits, unsigned count) {
    word_ = (word_ << count) | bits;
    filled_ += count;
    if (filled_ == 32) {
      StoreBE(d_, word_);
      d_ += 4;
      word_ = 0;
      filled_ = 0;
    }
  }
  GDI_INLINE void Flush() {
    if (filled_ != 0) StoreBE(d_, word_ << (32 - filled_));
  }

 private:
  std::uint8_t* d_;
  std::uint32_t word_ = 0;
  unsigned filled_ = 0;
};

template <bool kAll>
GDI_INLINE void CombineT(const MonoSpans& m, std::uint8_t* d, const std::uint8_t* sRow) {
  BitWriter out(d);
  // Lane j tests pixel 4 g + j; the weights order the eight pixels of two
  // groups from the top bit of a byte.
  auto test = [&](std::size_t g, U64x4 weight) GDI_INLINE_LAMBDA {
    const U64x4 w = U64x4{} + Load<std::uint64_t>(sRow + m.groupBytes[g]);
    const U64x4 mask = Load<U64x4>(m.groupMasks + 4 * g);
    const U64x4 hit = w & mask;
    if constexpr (kAll) {
      return reinterpret_cast<U64x4>(hit == mask) & weight;
    } else {
      return reinterpret_cast<U64x4>(hit != 0) & weight;
    }
  };
  auto fold = [](U64x4 bits) GDI_INLINE_LAMBDA {
    bits |= __builtin_shufflevector(bits, bits, 2, 3, 0, 1);
    bits |= __builtin_shufflevector(bits, bits, 1, 0, 3, 2);
    return static_cast<std::uint32_t>(bits[0]);
  };
  const U64x4 high = {128, 64, 32, 16}, low = {8, 4, 2, 1};
  std::size_t g = 0;
  for (; g + 2 <= m.groups; g += 2) out.Put(fold(test(g, high) | test(g + 1, low)), 8);
  if (g < m.groups) out.Put(fold(test(g, low)), 4);
  std::size_t i = 4 * m.groups;
  for (; i < m.probed; ++i) {
    const std::uint32_t hit = Load<std::uint32_t>(sRow + m.probeBytes[i]) & m.probeMasks[i];
    out.Put(kAll ? hit == m.probeMasks[i] : hit != 0, 1);
  }
  for (; i < m.n; ++i) {
    const auto x = static_cast<std::size_t>(m.first[i]);
    const auto width = static_cast<std::size_t>(m.last[i] - m.first[i]);
    if (m.single) {
      out.Put((sRow[x >> 3] >> (7 - (x & 7))) & 1u, 1);
    } else if (kAll) {
      out.Put(detail::MonoAllOnes(sRow, m.rowBytes, x, width), 1);
    } else {
      out.Put(detail::MonoAnyOne(sRow, m.rowBytes, x, width), 1);
    }
  }
  out.Flush();
}

GDI_KERNEL void CombineMonoSpansKernel(const MonoSpans& spans, std::uint8_t* d,
                                       const std::uint8_t* sRow) {
  if (spans.all) {
    CombineT<true>(spans, d, sRow);
  } else {
    CombineT<false>(spans, d, sRow);
  }
}

}  // namespace

void CombineMonoSpans(const MonoSpans& spans, std::uint8_t* d, const std::uint8_t* sRow) {
  CombineMonoSpansKernel(spans, d, sRow);
}

}  // namespace gdi::kernels
