// Mono row kernels and the two format conversions, on 32-bit big-endian
// words with shifts for unaligned bit offsets and masks at the ends.
// Compiled with -O3.
#include <algorithm>
#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gdi/kernels.h"
#include "platform/gdi/mono_words.h"

namespace gdi::kernels {
namespace {

using detail::FetchChecked;
using detail::FetchInside;
using detail::LoadBE;
using detail::StoreBE;

struct OpCopy {
  static std::uint32_t Apply(std::uint32_t, std::uint32_t s) { return s; }
};
struct OpAnd {
  static std::uint32_t Apply(std::uint32_t d, std::uint32_t s) { return d & s; }
};
struct OpXor {
  static std::uint32_t Apply(std::uint32_t d, std::uint32_t s) { return d ^ s; }
};
struct OpAndNot {
  static std::uint32_t Apply(std::uint32_t d, std::uint32_t s) { return d & ~s; }
};
struct OpOr {
  static std::uint32_t Apply(std::uint32_t d, std::uint32_t s) { return d | s; }
};

template <class Op>
inline void ApplyMasked(std::uint8_t* p, std::uint32_t s, std::uint32_t mask) {
  const std::uint32_t d = LoadBE(p);
  StoreBE(p, (d & ~mask) | (Op::Apply(d, s) & mask));
}

template <class Op>
void MonoRopT(std::uint8_t* dRow, std::size_t dx, const std::uint8_t* sRow, std::size_t sRowBytes,
              std::size_t sx, std::size_t n) {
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

}  // namespace

void MonoRop(Rop op, std::uint8_t* dRow, std::size_t dx, const std::uint8_t* sRow,
             std::size_t sRowBytes, std::size_t sx, std::size_t n) {
  if (n == 0) return;
  switch (op) {
    case Rop::kCopy:
      MonoRopT<OpCopy>(dRow, dx, sRow, sRowBytes, sx, n);
      break;
    case Rop::kAnd:
      MonoRopT<OpAnd>(dRow, dx, sRow, sRowBytes, sx, n);
      break;
    case Rop::kXor:
      MonoRopT<OpXor>(dRow, dx, sRow, sRowBytes, sx, n);
      break;
    case Rop::kAndNot:
      MonoRopT<OpAndNot>(dRow, dx, sRow, sRowBytes, sx, n);
      break;
    case Rop::kOr:
      MonoRopT<OpOr>(dRow, dx, sRow, sRowBytes, sx, n);
      break;
    case Rop::kBlack:
      MonoFill(dRow, dx, n, false);
      break;
    case Rop::kWhite:
      MonoFill(dRow, dx, n, true);
      break;
  }
}

void MonoFill(std::uint8_t* dRow, std::size_t dx, std::size_t n, bool ones) {
  if (n == 0) return;
  const std::size_t first = dx >> 5;
  const std::size_t last = (dx + n - 1) >> 5;
  const std::uint32_t value = ones ? ~0u : 0u;
  const std::uint32_t headMask = ~0u >> (dx & 31);
  const std::uint32_t tailMask = ~0u << (31 - ((dx + n - 1) & 31));
  if (first == last) {
    ApplyMasked<OpCopy>(dRow + 4 * first, value, headMask & tailMask);
    return;
  }
  ApplyMasked<OpCopy>(dRow + 4 * first, value, headMask);
  std::fill(dRow + 4 * (first + 1), dRow + 4 * last, static_cast<std::uint8_t>(value));
  ApplyMasked<OpCopy>(dRow + 4 * last, value, tailMask);
}

void ExpandMono(std::uint32_t* __restrict d, const std::uint8_t* __restrict sRow,
                std::size_t sRowBytes, std::size_t sx, std::size_t n, std::uint32_t zero,
                std::uint32_t one) {
  // Four pixels per nibble, from a 16-entry table made once per row.
  std::uint32_t nibble[16][4];
  for (unsigned v = 0; v < 16; ++v) {
    for (unsigned b = 0; b < 4; ++b) nibble[v][b] = (v >> (3 - b)) & 1u ? one : zero;
  }
  std::size_t k = 0;
  for (; k + 32 <= n; k += 32) {
    const std::uint32_t w = FetchInside(sRow, sx + k);
    std::uint32_t* out = d + k;
    for (unsigned q = 0; q < 8; ++q) {
      std::memcpy(out + 4 * q, nibble[(w >> (28 - 4 * q)) & 15u], 16);
    }
  }
  if (k < n) {
    const std::uint32_t w = FetchChecked(sRow, sRowBytes / 4, static_cast<std::int64_t>(sx + k));
    for (std::size_t b = 0; k + b < n; ++b) d[k + b] = (w >> (31 - b)) & 1u ? one : zero;
  }
}

namespace {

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

}  // namespace

void ReduceColor(std::uint8_t* __restrict d, const std::uint32_t* __restrict s, std::size_t n,
                 std::uint32_t match) {
  std::size_t k = 0;
  for (; k + 32 <= n; k += 32) StoreBE(d + k / 8, ReduceWord(s + k, match));
  if (k < n) {
    std::uint32_t w = 0;
    for (std::size_t b = 0; k + b < n; ++b) {
      w |= static_cast<std::uint32_t>((s[k + b] & kWhitePixel) == match) << (31 - b);
    }
    StoreBE(d + k / 8, w);
  }
}

}  // namespace gdi::kernels
