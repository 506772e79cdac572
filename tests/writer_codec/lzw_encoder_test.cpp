/*
 * Pins down the encoder with worked byte streams, refused input and long random input. Tests go
 * through Encode, or fill a state by hand when the return value, status or exception matters, and
 * compare the bytes with constants, with the reference encoder or with what giflib decodes. A
 * decoder-side reader recovers each code's width and the table size at that point, which the bytes
 * do not show directly.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

#include "gif/lzw_encoder.h"
#include "tests/writer_codec/encode_support.h"
#include "tests/writer_codec/giflib_helpers.h"

namespace writer_codec {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(EncodeFrame, WritesTheWorkedByteExamples) {
  struct Case {
    int Colors;
    Bytes Indices;
    Bytes Data;
  };
  // The first stream holds codes 4, 0, 5 in three bits each: 4 + (0 << 3) + (5 << 6) = 0x144,
  // stored as 0x44, 0x01. The second holds 4, 0, 1, 2 in three bits, then 3, 6, 8, 5 in four,
  // where 6 stands for the string 0 1 and 8 for 2 3.
  const Case cases[] = {
      {2, {0}, {0x02, 0x02, 0x44, 0x01, 0x00}},
      {4, {0, 1, 2, 3, 0, 1, 2, 3}, {0x02, 0x04, 0x44, 0x34, 0x86, 0x05, 0x00}},
  };
  for (const Case& c : cases) EXPECT_EQ(Encode(c.Indices, c.Colors), c.Data) << c.Colors;
}

// The data's first code, read lowest bit first in Width bits.
int FirstCode(const Bytes& data, int width) {
  // Bytes 0 and 1 are the code size and the sub-block length. The widest first code has nine bits,
  // so data[4] may already be the terminator without harm.
  const int bits = data[2] | (data[3] << 8) | (data[4] << 16);
  return bits & ((1 << width) - 1);
}

TEST(EncodeFrame, MinimumCodeSizeFollowsTheColourCount) {
  struct Case {
    int Colors;
    int MinSize;
  };
  // Counts up to 2 still give 2, the smallest code size that GIF image data use; from 3 on the
  // size is the number of bits the count needs.
  const Case cases[] = {{0, 2},  {1, 2},  {2, 2},  {3, 2},   {4, 2},   {5, 3},   {16, 4},
                        {17, 5}, {64, 6}, {65, 7}, {128, 7}, {129, 8}, {200, 8}, {256, 8}};
  for (const Case& c : cases) {
    const Bytes data = Encode(Bytes{0, 0, 0}, c.Colors);
    ASSERT_GE(data.size(), 5u);
    EXPECT_EQ(data[0], c.MinSize) << c.Colors;
    // The clear code comes first, in minimum code size + 1 bits.
    EXPECT_EQ(FirstCode(data, c.MinSize + 1), 1 << c.MinSize) << c.Colors;
  }
}

// A colour count out of range is reported by false and status 1 with nothing written, unlike a bad
// index or buffer size, which throws.
TEST(EncodeFrame, RefusesAColourCountWithoutCodeSize) {
  for (int colors : {-1, 257, 1000}) {
    auto state = NewState();
    state->CurFrame = 1;
    state->IndexBufs[1] = {0, 1};
    state->IndexSizes[1] = 2;
    state->ColorCount = colors;
    Bytes out;
    gif::TVectorSink sink(out);
    std::uint8_t status = 0;
    EXPECT_FALSE(gif::EncodeFrame(*state, sink, status));
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(out.empty());
  }
}

TEST(EncodeFrame, LeavesTheStatusAloneOnSuccess) {
  auto state = NewState();
  state->CurFrame = 3;
  state->IndexBufs[3] = {1, 1, 0};
  state->IndexSizes[3] = 3;
  state->ColorCount = 2;
  Bytes out;
  gif::TVectorSink sink(out);
  // Starting from 5 makes a write of either 0 or 1 visible.
  std::uint8_t status = 5;
  EXPECT_TRUE(gif::EncodeFrame(*state, sink, status));
  EXPECT_EQ(status, 5);
  EXPECT_EQ(out, ReferenceEncode(Bytes{1, 1, 0}, 2));
}

TEST(EncodeFrame, FrameWithoutPixelsHoldsClearAndEndCodes) {
  // Clear 4 and end 5 in three bits each: 0b101'100.
  EXPECT_EQ(Encode(Bytes{}, 2), (Bytes{0x02, 0x01, 0x2C, 0x00}));
  // 256 colours: clear 256 and end 257 in nine bits.
  EXPECT_EQ(Encode(Bytes{}, 256), (Bytes{0x08, 0x03, 0x00, 0x03, 0x02, 0x00}));
}

TEST(EncodeFrame, EncodesOnlyIndexSizesIndices) {
  auto state = NewState();
  state->CurFrame = 1;
  // The last two zeros lie in the buffer but past IndexSizes, so they must not reach the stream.
  state->IndexBufs[1] = {3, 2, 1, 0, 0, 0};
  state->IndexSizes[1] = 4;
  state->ColorCount = 4;
  Bytes out;
  gif::TVectorSink sink(out);
  std::uint8_t status = 0;
  ASSERT_TRUE(gif::EncodeFrame(*state, sink, status));
  EXPECT_EQ(out, ReferenceEncode(Bytes{3, 2, 1, 0}, 4));
}

TEST(EncodeFrame, RejectsInputThatCannotBeEncodedSafely) {
  struct Case {
    const char* Name;
    Bytes Buffer;
    std::size_t Size;
    int Colors;
  };
  // An index has to stay below the clear code, 1 << code size. With 2 colours the size is 2 and
  // index 4 would be the clear code itself; with 100 colours the size is 7 and 128 would be.
  const Case cases[] = {
      {"size past the buffer", {0, 1}, 3, 2},
      {"index beyond the code size", {0, 4, 1}, 3, 4},
      {"index 4 with 2 colours (code size 2)", {2, 3, 4}, 3, 2},
      {"index 128 with 100 colours", {0, 128}, 2, 100},
  };
  for (const Case& c : cases) {
    auto state = NewState();
    state->CurFrame = 1;
    state->IndexBufs[1] = c.Buffer;
    state->IndexSizes[1] = c.Size;
    state->ColorCount = c.Colors;
    Bytes out;
    gif::TVectorSink sink(out);
    std::uint8_t status = 0;
    EXPECT_THROW(gif::EncodeFrame(*state, sink, status), std::invalid_argument) << c.Name;
    EXPECT_TRUE(out.empty()) << c.Name;
  }
  auto state = NewState();
  Bytes out;
  gif::TVectorSink sink(out);
  std::uint8_t status = 0;
  // The nearest numbers outside the frame range of 1 to 256.
  for (int frame : {0, 257}) {
    state->CurFrame = frame;
    EXPECT_THROW(gif::EncodeFrame(*state, sink, status), std::out_of_range);
  }
}

TEST(EncodeFrame, CutsDataOfExactly255And256BytesIntoWholeSubBlocks) {
  // Search for index runs whose compressed data are 255 and 256 bytes long:
  // prefixes of random patterns, which grow by a byte or two at a time.
  std::vector<int> want255;
  std::vector<int> want256;
  for (unsigned seed = 1; seed < 200 && (want255.empty() || want256.empty()); ++seed) {
    std::mt19937 rng(seed);
    // Cycles through the powers of two from 2 to 256 as the seed grows.
    const int colors = 2 << (seed % 8);
    const Bytes pattern = RandomIndices(rng, 3000, colors);
    for (std::size_t n = 1; n <= pattern.size(); ++n) {
      const std::span<const std::uint8_t> idx(pattern.data(), n);
      const Bytes data = Encode(idx, colors);
      const std::vector<int> blocks = SubBlockSizes(data);
      ASSERT_FALSE(blocks.empty());
      // Takes off the code size byte, the terminator and one length byte per sub-block: 258 bytes
      // in one block leave 255, and 260 bytes in two leave 256.
      const std::size_t payload = data.size() - 2 - blocks.size();  // code size, terminator
      if (payload > 256) break;
      if (payload == 255 && want255.empty()) want255 = blocks;
      if (payload == 256 && want256.empty()) want256 = blocks;
      if (payload == 255 || payload == 256) {
        EXPECT_EQ(data, ReferenceEncode(idx, colors));
        EXPECT_EQ(DecodeWithGiflib(data, static_cast<int>(n), 1).value_or(Bytes{}),
                  Bytes(idx.begin(), idx.end()));
      }
    }
  }
  // A search that found no such length leaves these lists empty, so the checks fail instead of
  // passing unnoticed.
  EXPECT_EQ(want255, std::vector<int>{255});
  EXPECT_EQ(want256, (std::vector<int>{255, 1}));
}

// Reads a code stream as a GIF decoder does and records each code's width.
struct TCodeRecord {
  int Code;
  int Width;
  int TableSize;  // the decoder's next free code when the code was read
};

// Joins the sub-blocks first, because codes run across their borders, then follows the table
// growth of a decoder. The data must end in a zero length byte, which is what stops the joining
// loop.
std::vector<TCodeRecord> ReadCodes(const Bytes& data) {
  const int minSize = data[0];
  Bytes raw;
  for (std::size_t pos = 1; data[pos] != 0; pos += 1 + data[pos])
    raw.insert(raw.end(), data.begin() + static_cast<long>(pos) + 1,
               data.begin() + static_cast<long>(pos) + 1 + data[pos]);
  const int clear = 1 << minSize;
  int width = minSize + 1;
  // The codes clear and clear + 1 are taken by clear and end, so strings start at clear + 2.
  int next = clear + 2;
  bool first = true;
  std::size_t bit = 0;
  std::vector<TCodeRecord> codes;
  while (bit + static_cast<std::size_t>(width) <= raw.size() * 8) {
    int code = 0;
    for (int b = 0; b < width; ++b, ++bit) code |= ((raw[bit / 8] >> (bit % 8)) & 1) << b;
    codes.push_back({code, width, next});
    if (code == clear + 1) break;
    if (code == clear) {
      width = minSize + 1;
      next = clear + 2;
      first = true;
      continue;
    }
    // The first code after a clear has no string before it to extend, so it adds no entry; each
    // later one adds an entry until the table holds 4096.
    if (!first && next < 4096) ++next;
    first = false;
    // With code size 2, next starts at 6 in three bits, and reaching 8 switches to four. At 4096
    // the width stays 12.
    if (next == (1 << width) && width < 12) ++width;
  }
  return codes;
}

TEST(EncodeFrame, ClearsAfterCode4095InTwelveBits) {
  std::mt19937 rng(11);
  // The table has room for 4096 - 258 = 3838 strings; 20000 random indices fill it well before the
  // end.
  const Bytes idx = RandomIndices(rng, 20000, 256);
  const Bytes data = Encode(idx, 256);
  ASSERT_EQ(data, ReferenceEncode(idx, 256));
  const std::vector<TCodeRecord> codes = ReadCodes(data);
  std::size_t clear = 0;
  // Starts at 1 because code 0 is the clear that opens the stream.
  for (std::size_t i = 1; i < codes.size(); ++i) {
    if (codes[i].Code == 256) {
      clear = i;
      break;
    }
  }
  ASSERT_GT(clear, 0u);
  // The decoder's table is full (0..4095) when the clear arrives, and both
  // the string's prefix and the clear are 12 bits wide.
  EXPECT_EQ(codes[clear].TableSize, 4096);
  EXPECT_EQ(codes[clear - 1].Width, 12);
  EXPECT_EQ(codes[clear].Width, 12);
  // After it: back to 9 bits, and the index that ended the string comes next.
  ASSERT_LT(clear + 1, codes.size());
  EXPECT_EQ(codes[clear + 1].Width, 9);
  EXPECT_LT(codes[clear + 1].Code, 256);
  EXPECT_EQ(DecodeWithGiflib(data, 200, 100).value_or(Bytes{}), idx);
}

}  // namespace
}  // namespace writer_codec
