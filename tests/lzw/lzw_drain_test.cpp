// Codes after the last pixel are not expanded, only checked for a chain that loops: the result
// and the end position must still be the reference's, on long strings, on chains through
// entries not yet made, and on frames that end inside a string.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/lzw/lzw_test_support.h"

namespace lzw_test {
namespace {

// Each code names the entry being made (KwKwK), so each string is one index longer than the
// last. A raw code of the clear code or above keeps the exact expansion and makes the first
// entry's prefix an entry not yet made; that entry is made from literals, so no loop closes.
std::vector<std::uint8_t> LongStrings(int codeSize, int raw, int rounds) {
  CodeStream w(codeSize);
  for (int r = 0; r < rounds; ++r) {
    w.Clear().Raw(raw);
    while (w.next() < 4095) {
      if (w.next() == raw - 1) {
        w.Code(1).Code(1);
      } else {
        w.Code(w.next());
      }
    }
  }
  return ImageData(codeSize, w.End().bytes());
}

// A code beyond the table halfway through makes the prefix of the next entry 4095, and every
// later string runs through it.
std::vector<std::uint8_t> ThroughEntryNotYetMade(int codeSize, bool closeLoop) {
  CodeStream w(codeSize);
  w.Clear().Raw(0);
  while (w.next() < 2048) w.Code(0);
  w.Code(4095);
  while (w.next() < 4094) w.Code(w.next());
  // The code before the one that makes entry 4095 is its prefix: 4093, whose chain runs into
  // 4095, closes a loop that the last code names; 0 does not.
  w.Code(closeLoop ? 4093 : 0).Code(4094).Code(4094);
  return ImageData(codeSize, w.End().bytes());
}

TEST(LzwDrain, LongStringsMatchReference) {
  struct Stream {
    std::string name;
    std::vector<std::uint8_t> file;
    int status;  // once the pixels are complete: -1 for a loop, -2 for the end code
  };
  const std::vector<Stream> streams = {
      {"size 8 raw 511", LongStrings(8, 511, 2), -2},
      {"size 11 raw 4095", LongStrings(11, 4095, 2), -2},
      {"size 11 raw 3", LongStrings(11, 3, 2), -2},
      {"size 2 raw 3", LongStrings(2, 3, 2), -2},  // strings up to 4091 indices
      {"size 8 loop", ThroughEntryNotYetMade(8, true), -1},
      {"size 8 no loop", ThroughEntryNotYetMade(8, false), -2},
      {"size 11 loop", ThroughEntryNotYetMade(11, true), -1},
  };
  // The last pixel at the first code, or inside a long string.
  const std::vector<gif::DecodeParams> frames = {{1, 1, false, true, 0},
                                                 {5, 3, true, true, 3},
                                                 {1000, 1100, false, true, 7},
                                                 {2000, 1000, true, false, 0}};
  for (const auto& s : streams) {
    for (const auto& p : frames) {
      SCOPED_TRACE(s.name + ", frame " + std::to_string(p.width) + "x" + std::to_string(p.height));
      const Result want = RunOracle(s.file, 0, p);
      if (p.width == 1) {
        EXPECT_EQ(want.status, s.status);
      }
      ASSERT_EQ(RunFast(s.file, 0, p), want);
    }
  }
}

// Tiny frames, so that almost every code comes after the last pixel, over streams dense in
// codes beyond the table and raw codes above the indices.
TEST(LzwDrain, DenseStrayCodesMatchReference) {
  std::mt19937 rng(11);
  for (int n = 0; n < 1500; ++n) {
    const int codeSize = static_cast<int>(rng() % 12);
    const int clear = 1 << codeSize;
    const auto strayRate = rng() % 300;
    CodeStream w(codeSize);
    w.Clear().Raw(static_cast<int>(rng() % (2 * clear)));
    for (int k = static_cast<int>(rng() % 3000); k > 0; --k) {
      const auto roll = rng() % 1000;
      const int top = (1 << w.width()) - 1;
      if (roll < 2) {
        w.Clear().Raw(static_cast<int>(rng()) & top);
      } else if (roll < 2 + strayRate) {
        const int code = static_cast<int>(rng()) & top;
        w.Code(code == clear || code == clear + 1 ? 0 : code);
      } else if (roll < 600 || w.next() <= clear + 2) {
        w.Code(static_cast<int>(rng() % clear));
      } else {
        const int hi = std::min(w.next(), 4095);
        w.Code(clear + 2 + static_cast<int>(rng() % static_cast<unsigned>(hi - clear - 1)));
      }
    }
    if (rng() % 4) w.End();
    const int blockSize[] = {1 + static_cast<int>(rng() % 255)};
    const auto file = ImageData(codeSize, w.bytes(), blockSize);
    const gif::DecodeParams p{1 + static_cast<int>(rng() % 5), 1 + static_cast<int>(rng() % 5),
                              (rng() & 1) != 0, (rng() & 1) != 0,
                              static_cast<std::uint8_t>(rng() % 4)};
    ASSERT_EQ(RunFast(file, 0, p), RunOracle(file, 0, p))
        << "stream " << n << " code size " << codeSize;
  }
}

}  // namespace
}  // namespace lzw_test
