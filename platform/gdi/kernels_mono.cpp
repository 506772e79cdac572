// Mono row kernels on 32-bit big-endian words, with shifts for unaligned bit
// offsets and masks at the ends. Compiled with -O3.
#include <algorithm>

#include "platform/gdi/kernels.h"
#include "platform/gdi/mono_words.h"
#include "platform/gdi/rop_ops.h"

namespace gdi::kernels {
namespace {

using detail::ApplyMasked;
using detail::FetchChecked;
using detail::FetchInside;
using detail::LoadBE;
using detail::StoreBE;

// Applies Op to pixels [dx, dx + n) of one row, a 32-bit word at a time. The first and last words
// go through ApplyMasked so pixels outside the span survive; the words between are written whole.
// n must be at least 1, which MonoRop ensures.
template <class Op>
void MonoRopT(std::uint8_t* dRow, std::size_t dx, const std::uint8_t* sRow, std::size_t sRowBytes,
              std::size_t sx, std::size_t n) {
  const std::size_t words = sRowBytes / 4;
  const std::size_t first = dx >> 5;
  const std::size_t last = (dx + n - 1) >> 5;
  // Source pixel of destination pixel p is p + delta.
  const std::int64_t delta = static_cast<std::int64_t>(sx) - static_cast<std::int64_t>(dx);
  // With dx = 5 and n = 40, first is 0 and last is 1; headMask 0x07FFFFFF keeps pixels 5 to 31 and
  // tailMask 0xFFF80000 pixels 32 to 44, 27 + 13 = 40.
  const std::uint32_t headMask = ~0u >> (dx & 31);
  const std::uint32_t tailMask = ~0u << (31 - ((dx + n - 1) & 31));
  // End words may start before the source row or reach past it (sx = 3, dx = 5 starts at bit -2),
  // hence the checked fetch; the masks drop the surplus bits.
  auto sourceAt = [&](std::size_t j) {
    return FetchChecked(sRow, words, static_cast<std::int64_t>(j * 32) + delta);
  };
  if (first == last) {
    ApplyMasked<Op>(dRow + 4 * first, sourceAt(first), headMask & tailMask);
    return;
  }
  ApplyMasked<Op>(dRow + 4 * first, sourceAt(first), headMask);
  // Interior words: all 32 source pixels lie inside [sx, sx + n).
  std::uint8_t* d = dRow + 4 * (first + 1);
  std::size_t bit = static_cast<std::size_t>(static_cast<std::int64_t>((first + 1) * 32) + delta);
  const std::size_t count = last - first - 1;
  // Delta is constant, so one test settles the alignment of every interior word.
  if ((bit & 31) == 0) {
    const std::uint8_t* s = sRow + bit / 8;
    for (std::size_t k = 0; k < count; ++k) {
      StoreBE(d + 4 * k, Op::Apply(LoadBE(d + 4 * k), LoadBE(s + 4 * k)));
    }
  } else {
    for (std::size_t k = 0; k < count; ++k, bit += 32) {
      StoreBE(d + 4 * k, Op::Apply(LoadBE(d + 4 * k), FetchInside(sRow, bit)));
    }
  }
  ApplyMasked<Op>(dRow + 4 * last, sourceAt(last), tailMask);
}

}  // namespace

void MonoRop(Rop op, const RowRun& rows, std::size_t dx, std::size_t sRowBytes, std::size_t sx,
             std::size_t n) {
  if (n == 0) return;
  // The op becomes a type once per call, not once per row or word.
  ops::Dispatch(op, [&]<class Op>(Op) {
    for (std::size_t k = 0; k < rows.count; ++k) {
      MonoRopT<Op>(rows.d + k * rows.dStride, dx, rows.s + k * rows.sStride, sRowBytes, sx, n);
    }
  });
}

void MonoFill(std::uint8_t* dRow, std::size_t dx, std::size_t n, bool ones) {
  // With dx and n both 0, dx + n - 1 would wrap and last become a huge index.
  if (n == 0) return;
  const std::size_t first = dx >> 5;
  const std::size_t last = (dx + n - 1) >> 5;
  const std::uint32_t value = ones ? ~0u : 0u;
  const std::uint32_t headMask = ~0u >> (dx & 31);
  const std::uint32_t tailMask = ~0u << (31 - ((dx + n - 1) & 31));
  if (first == last) {
    ApplyMasked<ops::Copy>(dRow + 4 * first, value, headMask & tailMask);
    return;
  }
  ApplyMasked<ops::Copy>(dRow + 4 * first, value, headMask);
  // A byte fill suffices because all four bytes of value are equal; the range is empty when last
  // is first + 1.
  std::fill(dRow + 4 * (first + 1), dRow + 4 * last, static_cast<std::uint8_t>(value));
  ApplyMasked<ops::Copy>(dRow + 4 * last, value, tailMask);
}

}  // namespace gdi::kernels
