// Stretch columns: preparing a map, and the mono rows. A mono span is read as
// one 32-bit load masked to its bits; four spans are tested per vector.
// Compiled with -O3.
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

std::uint32_t Load32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

void ColumnMap::Prepare(Rop combine, bool single, const std::int32_t* first,
                        const std::int32_t* last, std::size_t n, bool colour,
                        std::size_t monoRowBytes) {
  single = single || combine == Rop::kCopy;
  // A paint stretches the same way every frame: the map is kept when nothing
  // changed.
  if (prepared_ && combine == combine_ && single == single_ && colour == colour_ &&
      monoRowBytes == monoRowBytes_ && n == first_.size() &&
      std::equal(first, first + n, first_.begin()) && std::equal(last, last + n, last_.begin())) {
    return;
  }
  prepared_ = true;
  combine_ = combine;
  single_ = single;
  colour_ = colour;
  monoRowBytes_ = monoRowBytes;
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
  probes_.resize(n);
  probed_ = 0;
  for (; probed_ < n; ++probed_) {
    const auto x = static_cast<std::uint32_t>(first_[probed_]);
    const auto width = single_ ? 1u : static_cast<std::uint32_t>(last_[probed_] - first_[probed_]);
    // Near the end of the row the load starts early enough to stay inside.
    const auto byte = std::min<std::uint32_t>(x >> 3, static_cast<std::uint32_t>(rowBytes - 4));
    const std::uint32_t bit = x - 8 * byte;
    // The rest are tested one at a time once one does not fit: spans that
    // wide, or the last few of the row.
    if (bit + width > 32) break;
    std::uint32_t mask = (~0u >> bit) & (~0u << (32 - bit - width));
    if constexpr (std::endian::native == std::endian::little) mask = __builtin_bswap32(mask);
    probes_[probed_] = {mask, byte};
  }
  groupMasks_.resize(probed_ / 4 * 4);
  for (std::size_t i = 0; i < groupMasks_.size(); ++i) {
    groupMasks_[i] = probes_[i / 4 * 4 + 3 - i % 4].mask;
  }
}

void ColumnMap::MonoRow(std::uint8_t* d, const std::uint8_t* sRow) const {
  const std::size_t n = first_.size();
  const bool all = combine_ == Rop::kAnd && !single_;  // else: any bit (the one bit when single)
  const MonoProbe* probes = probes_.data();
  std::uint32_t word = 0;
  unsigned filled = 0;  // bits in word
  std::size_t i = 0;
#if defined(__SSE2__)
  // Four pixels per vector test: pixel i in lane 3, so the sign mask has it
  // in its most significant bit.
  const std::uint32_t* masks = groupMasks_.data();
  const __m128i zero = _mm_setzero_si128();
  for (const std::size_t grouped = groupMasks_.size(); i < grouped; i += 4) {
    const __m128i w = _mm_set_epi32(static_cast<int>(Load32(sRow + probes[i].byte)),
                                    static_cast<int>(Load32(sRow + probes[i + 1].byte)),
                                    static_cast<int>(Load32(sRow + probes[i + 2].byte)),
                                    static_cast<int>(Load32(sRow + probes[i + 3].byte)));
    const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(masks + i));
    const __m128i hit = _mm_and_si128(w, m);
    const __m128i eq = _mm_cmpeq_epi32(hit, all ? m : zero);
    const auto bits = static_cast<std::uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(eq)));
    word = (word << 4) | (all ? bits : bits ^ 15u);
    filled += 4;
    if (filled == 32) {
      StoreBE(d, word);
      d += 4;
      word = 0;
      filled = 0;
    }
  }
#endif
  // The rest one pixel at a time.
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
