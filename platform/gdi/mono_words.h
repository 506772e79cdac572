// Internal: big-endian word access to mono rows (most significant bit first).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/gdi/simd.h"  // GDI_INLINE

namespace gdi::kernels::detail {

inline std::uint32_t LoadBE(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap32(v);
  return v;
}

inline void StoreBE(std::uint8_t* p, std::uint32_t v) {
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap32(v);
  std::memcpy(p, &v, 4);
}

// Word i of a row of `words` words, 0 outside it.
inline std::uint32_t WordOrZero(const std::uint8_t* row, std::size_t words, std::int64_t i) {
  return (i >= 0 && static_cast<std::size_t>(i) < words) ? LoadBE(row + 4 * i) : 0u;
}

// The 32 pixels starting at pixel `bit` (may be negative or reach past the
// row: those bits read as 0), pixel `bit` in the most significant bit.
inline std::uint32_t FetchChecked(const std::uint8_t* row, std::size_t words, std::int64_t bit) {
  const std::int64_t q = bit >> 5;  // floor division (C++20 arithmetic shift)
  const unsigned r = static_cast<unsigned>(bit & 31);
  const std::uint32_t hi = WordOrZero(row, words, q);
  if (r == 0) return hi;
  return (hi << r) | (WordOrZero(row, words, q + 1) >> (32 - r));
}

// The same when all 32 pixels [bit, bit + 32) lie inside the row.
inline std::uint32_t FetchInside(const std::uint8_t* row, std::size_t bit) {
  const std::size_t q = bit >> 5;
  const unsigned r = static_cast<unsigned>(bit & 31);
  const std::uint32_t hi = LoadBE(row + 4 * q);
  if (r == 0) return hi;
  return (hi << r) | (LoadBE(row + 4 * q + 4) >> (32 - r));
}

// The word at p becomes op(it, s) where mask has 1s, and stays elsewhere.
template <class Op>
inline void ApplyMasked(std::uint8_t* p, std::uint32_t s, std::uint32_t mask) {
  const std::uint32_t d = LoadBE(p);
  StoreBE(p, (d & ~mask) | (Op::Apply(d, s) & mask));
}

// True when pixels [x, x + n) of the row are all 1.
inline bool MonoAllOnes(const std::uint8_t* row, std::size_t rowBytes, std::size_t x,
                        std::size_t n) {
  const std::size_t words = rowBytes / 4;
  for (std::size_t p = x, end = x + n; p < end; p += 32) {
    const std::size_t m = end - p < 32 ? end - p : 32;
    const std::uint32_t mask = ~0u << (32 - m);
    if ((FetchChecked(row, words, static_cast<std::int64_t>(p)) & mask) != mask) return false;
  }
  return true;
}

// True when any of pixels [x, x + n) of the row is 1.
inline bool MonoAnyOne(const std::uint8_t* row, std::size_t rowBytes, std::size_t x,
                       std::size_t n) {
  const std::size_t words = rowBytes / 4;
  for (std::size_t p = x, end = x + n; p < end; p += 32) {
    const std::size_t m = end - p < 32 ? end - p : 32;
    const std::uint32_t mask = ~0u << (32 - m);
    if ((FetchChecked(row, words, static_cast<std::int64_t>(p)) & mask) != 0) return true;
  }
  return false;
}

// Destination pixels [dx, dx + n) of a mono row become op(them, source
// pixels [sx, sx + n)) of a row of sRowBytes bytes; n > 0.
template <class Op>
GDI_INLINE void MonoRowOp(std::uint8_t* dRow, std::size_t dx, const std::uint8_t* sRow,
                          std::size_t sRowBytes, std::size_t sx, std::size_t n) {
  const std::size_t words = sRowBytes / 4;
  const std::size_t first = dx >> 5;
  const std::size_t last = (dx + n - 1) >> 5;
  // Source pixel of destination pixel p is p + delta.
  const std::int64_t delta = static_cast<std::int64_t>(sx) - static_cast<std::int64_t>(dx);
  const std::uint32_t headMask = ~0u >> (dx & 31);
  const std::uint32_t tailMask = ~0u << (31 - ((dx + n - 1) & 31));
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

}  // namespace gdi::kernels::detail
