// The destination pixels a change of source pixels [lo, hi) can reach when
// the picture is stretched: every pixel that any of the stretch's mappings
// (one source pixel, a shrink's span, an area) takes from the change lies
// in the range, and the area mapping reaches both of its ends.
#include <gtest/gtest.h>

#include <random>

#include "gif/paint_cache.h"

namespace gif_test {
namespace {

// Whether destination pixel i of d takes a source pixel of [lo, hi) from s.
bool Single(std::int64_t i, std::int64_t d, std::int64_t s, std::int64_t lo, std::int64_t hi) {
  const std::int64_t q = i * s / d;
  return q >= lo && q < hi;
}
bool Span(std::int64_t i, std::int64_t d, std::int64_t s, std::int64_t lo, std::int64_t hi) {
  const std::int64_t a = i * s / d, b = std::max((i + 1) * s / d, a + 1);
  return a < hi && b > lo;
}
bool Area(std::int64_t i, std::int64_t d, std::int64_t s, std::int64_t lo, std::int64_t hi) {
  // [i * s / d, (i + 1) * s / d) meets [lo, hi), in units of 1 / d.
  return i * s < hi * d && (i + 1) * s > lo * d;
}

TEST(StretchedRange, HoldsWhatEveryMappingTakesAndNoMoreThanTheArea) {
  std::mt19937 rng(64);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 5000; ++round) {
    const std::int64_t s = uniform(1, 80), d = uniform(1, 80);
    const std::int64_t lo = uniform(0, static_cast<int>(s) - 1);
    const std::int64_t hi = uniform(static_cast<int>(lo) + 1, static_cast<int>(s));
    const TAxisRange r = StretchedRange(lo, hi, s, d);
    SCOPED_TRACE(testing::Message() << "[" << lo << ", " << hi << ") of " << s << " onto " << d);
    ASSERT_LE(0, r.first);
    ASSERT_LT(r.first, r.last);
    ASSERT_LE(r.last, d);
    for (std::int64_t i = 0; i < d; ++i) {
      if (Single(i, d, s, lo, hi) || Span(i, d, s, lo, hi) || Area(i, d, s, lo, hi)) {
        ASSERT_TRUE(i >= r.first && i < r.last) << i;
      }
    }
    EXPECT_TRUE(Area(r.first, d, s, lo, hi));
    EXPECT_TRUE(Area(r.last - 1, d, s, lo, hi));
  }
}

}  // namespace
}  // namespace gif_test
