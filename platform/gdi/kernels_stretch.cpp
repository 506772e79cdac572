// Stretch row kernels: one destination row from one (already row-combined)
// source row through a precomputed column map. Compiled with -O3.
#include "platform/gdi/kernels.h"
#include "platform/gdi/mono_words.h"

namespace gdi::kernels {

using detail::MonoAllOnes;
using detail::MonoAnyOne;
using detail::StoreBE;

void StretchColorRow(Rop combine, std::uint32_t* __restrict d, const std::uint32_t* __restrict s,
                     const std::int32_t* __restrict first, const std::int32_t* __restrict last,
                     std::size_t n, bool single) {
  if (single || combine == Rop::kCopy) {
    for (std::size_t i = 0; i < n; ++i) d[i] = s[first[i]];
    return;
  }
  if (combine == Rop::kOr) {
    for (std::size_t i = 0; i < n; ++i) {
      std::uint32_t v = 0;
      for (std::int32_t x = first[i]; x < last[i]; ++x) v |= s[x];
      d[i] = v;
    }
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t v = ~0u;
    for (std::int32_t x = first[i]; x < last[i]; ++x) v &= s[x];
    d[i] = v & kWhitePixel;
  }
}

namespace {
// Packs bitAt(0) .. bitAt(n - 1) from the most significant bit of d.
template <class BitAt>
inline void Pack(std::uint8_t* d, std::size_t n, BitAt bitAt) {
  for (std::size_t k = 0; k < n; k += 32) {
    const std::size_t m = n - k < 32 ? n - k : 32;
    std::uint32_t w = 0;
    for (std::size_t b = 0; b < m; ++b) {
      w |= static_cast<std::uint32_t>(bitAt(k + b)) << (31 - b);
    }
    StoreBE(d + k / 8, w);
  }
}
}  // namespace

void StretchMonoRow(Rop combine, std::uint8_t* d, const std::uint8_t* sRow, std::size_t sRowBytes,
                    const std::int32_t* first, const std::int32_t* last, std::size_t n,
                    bool single) {
  if (single || combine == Rop::kCopy) {
    Pack(d, n, [&](std::size_t i) {
      const auto x = static_cast<std::uint32_t>(first[i]);
      return (sRow[x >> 3] >> (7 - (x & 7))) & 1u;
    });
  } else if (combine == Rop::kOr) {
    Pack(d, n, [&](std::size_t i) {
      return MonoAnyOne(sRow, sRowBytes, static_cast<std::size_t>(first[i]),
                        static_cast<std::size_t>(last[i] - first[i]));
    });
  } else {
    Pack(d, n, [&](std::size_t i) {
      return MonoAllOnes(sRow, sRowBytes, static_cast<std::size_t>(first[i]),
                         static_cast<std::size_t>(last[i] - first[i]));
    });
  }
}

void CombineBytes(Rop combine, std::uint8_t* __restrict acc, const std::uint8_t* __restrict s,
                  std::size_t bytes) {
  if (combine == Rop::kOr) {
    for (std::size_t i = 0; i < bytes; ++i) acc[i] |= s[i];
  } else {
    for (std::size_t i = 0; i < bytes; ++i) acc[i] &= s[i];
  }
}

}  // namespace gdi::kernels
