// Stretch columns: preparing a map once per call, for the row kernels of
// column_color.cpp and column_mono.cpp.
#include "platform/gdi/column_map.h"

#include <algorithm>
#include <bit>

namespace gdi::kernels {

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

namespace {

// Bits [bit, bit + width) of a big-endian word (32 or 64 bits) as a mask in
// memory byte order.
template <class Word>
Word SpanMask(std::uint32_t bit, std::uint32_t width) {
  constexpr std::uint32_t kBits = 8 * sizeof(Word);
  const Word ones = ~Word{0};
  Word mask = (ones >> bit) & (ones << (kBits - bit - width));
  if constexpr (std::endian::native == std::endian::little) {
    if constexpr (kBits == 64) {
      mask = __builtin_bswap64(mask);
    } else {
      mask = __builtin_bswap32(mask);
    }
  }
  return mask;
}

}  // namespace

void ColumnMap::PrepareMono(std::size_t rowBytes) {
  const std::size_t n = first_.size();
  auto width = [&](std::size_t i) {
    return single_ ? 1u : static_cast<std::uint32_t>(last_[i] - first_[i]);
  };
  // Four neighbouring spans usually lie within one 64-bit load; near the end
  // of the row the load starts early enough to stay inside it.
  groupBytes_.clear();
  groupMasks_.clear();
  for (std::size_t i = 0; i + 4 <= n && rowBytes >= 8; i += 4) {
    const auto byte = std::min<std::uint32_t>(static_cast<std::uint32_t>(first_[i]) >> 3,
                                              static_cast<std::uint32_t>(rowBytes - 8));
    const std::uint32_t end = static_cast<std::uint32_t>(first_[i + 3]) + width(i + 3);
    if (end - 8 * byte > 64) break;  // spans this wide go one at a time
    groupBytes_.push_back(byte);
    for (std::size_t j = i; j < i + 4; ++j) {
      const std::uint32_t bit = static_cast<std::uint32_t>(first_[j]) - 8 * byte;
      groupMasks_.push_back(SpanMask<std::uint64_t>(bit, width(j)));
    }
  }
  // The others one 32-bit load each, while they fit one.
  probeBytes_.assign(n, 0);
  probeMasks_.assign(n, 0);
  probed_ = groupMasks_.size();
  for (; probed_ < n; ++probed_) {
    const auto x = static_cast<std::uint32_t>(first_[probed_]);
    const auto byte = std::min<std::uint32_t>(x >> 3, static_cast<std::uint32_t>(rowBytes - 4));
    const std::uint32_t bit = x - 8 * byte;
    if (bit + width(probed_) > 32) break;
    probeBytes_[probed_] = byte;
    probeMasks_[probed_] = SpanMask<std::uint32_t>(bit, width(probed_));
  }
}

}  // namespace gdi::kernels
