/*
 * Checks BitsNeeded on both sides of each power of two up to 256; 0 still needs one bit, while
 * negative counts and those above 256 give 0.
 */
#include <gtest/gtest.h>

#include "gif/lzw_encoder.h"

namespace {

TEST(BitsNeeded, MatchesTheTableAtEveryBorder) {
  struct Case {
    int Count;
    int Bits;
  };
  const Case cases[] = {{-100, 0}, {-1, 0}, {0, 1},   {1, 1},   {2, 1},   {3, 2},   {4, 2},
                        {5, 3},    {8, 3},  {9, 4},   {16, 4},  {17, 5},  {32, 5},  {33, 6},
                        {64, 6},   {65, 7}, {128, 7}, {129, 8}, {256, 8}, {257, 0}, {1 << 20, 0}};
  for (const Case& c : cases) EXPECT_EQ(gif::BitsNeeded(c.Count), c.Bits) << "count " << c.Count;
}

}  // namespace
