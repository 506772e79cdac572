// Each way of looking indices up that this processor has gives what the
// table says, pixel for pixel, at every length and alignment of source and
// destination: rows through the planes (blocks of 64) and their scalar rest.
#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "platform/gdi/kernels.h"
#include "platform/gdi/kernels_lookup.h"

namespace gditest {
namespace {

using gdi::kernels::Lookup;

class LookupWay : public testing::TestWithParam<Lookup> {
 protected:
  void SetUp() override {
    if (!gdi::kernels::SetLookupForTesting(GetParam())) GTEST_SKIP() << "not on this processor";
  }
  void TearDown() override { gdi::kernels::ResetLookupForTesting(); }
};

// A table of distinct pixels (top byte 0) and indices that take every value
// in a random order, then random ones.
struct Table {
  alignas(64) std::array<std::uint32_t, 256> lut{};
  std::vector<std::uint8_t> indices;

  explicit Table(std::size_t n) {
    std::mt19937 rng(3);
    for (auto& e : lut) e = rng() & 0x00FFFFFF;
    lut[0] = 0;
    lut[255] = 0x00FFFFFF;
    std::array<std::uint8_t, 256> all{};
    std::iota(all.begin(), all.end(), 0);
    std::shuffle(all.begin(), all.end(), rng);
    indices.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      indices[i] = i < 256 ? all[i] : static_cast<std::uint8_t>(rng());
    }
  }
};

TEST_P(LookupWay, EveryIndexAtAnyLengthAndStart) {
  constexpr std::uint32_t kGuard = 0xA5A5A5A5;
  const Table table(4096 + 16);
  gdi::kernels::LutPlanes planes;
  const bool permutes = gdi::kernels::HasPermuteLookup();
  EXPECT_EQ(permutes, GetParam() != Lookup::kScalar);
  if (permutes) {
    gdi::kernels::MakePlanes(table.lut.data(), planes);
    EXPECT_EQ(planes.way, GetParam());
  }
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 200; ++n) lengths.push_back(n);
  for (std::size_t n : {255, 256, 257, 319, 320, 639, 640, 1023, 2047, 2049, 4096}) {
    lengths.push_back(n);
  }
  std::vector<std::uint32_t> out(4096 + 32);
  for (std::size_t n : lengths) {
    for (std::size_t from = 0; from < 8; ++from) {
      for (std::size_t to : {std::size_t{0}, from, 7 - from}) {
        SCOPED_TRACE(testing::Message() << n << " pixels from " << from << " to " << to);
        std::fill(out.begin(), out.end(), kGuard);
        const std::uint8_t* s = table.indices.data() + from;
        gdi::kernels::LookupRow(out.data() + to, s, n, table.lut.data(),
                                permutes ? &planes : nullptr);
        for (std::size_t i = 0; i < out.size(); ++i) {
          const bool inside = i >= to && i < to + n;
          const std::uint32_t want = inside ? table.lut[s[i - to]] : kGuard;
          ASSERT_EQ(out[i], want) << "at " << i;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, LookupWay,
                         testing::Values(Lookup::kScalar, Lookup::kWordPermute,
                                         Lookup::kBytePermute),
                         [](const testing::TestParamInfo<Lookup>& info) {
                           return std::string(gdi::kernels::LookupName(info.param));
                         });

}  // namespace
}  // namespace gditest
