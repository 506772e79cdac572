// Image data as the reader meets it: one bit stream over sub-blocks of any
// length, codes handed out only when whole, code sizes the table cannot hold,
// chains that loop, and clear codes in a row.
#include <functional>
#include <string>

#include "tests/reader/reader_fixture.h"
#include "tests/reader/test_values.h"

namespace reader_test {
namespace {

// A 4 × 2 frame after the one under test shows that the reader went on from
// the right place.
const std::vector<std::uint8_t> kNextIndices = {9, 8, 7, 6, 5, 4, 3, 2};

Bytes WithNextFrame(GifBytes g) {
  return g.Frame(0, 0, 4, 2, kNextIndices).Trailer().bytes();
}

struct SplitCase {
  std::string name;
  int codeSize;
  std::vector<int> blockSizes;
};

class SubBlockSplit : public ReaderTest, public testing::WithParamInterface<SplitCase> {};

TEST_P(SubBlockSplit, ReadsAsOneBitStream) {
  const SplitCase& c = GetParam();
  std::vector<std::uint8_t> indices = Ramp(7 * 5);
  for (auto& i : indices) i = static_cast<std::uint8_t>(i % (1 << c.codeSize));
  const Bytes codes = CodeStream(c.codeSize).Literal(indices).End().bytes();
  GifBytes g;
  g.Start(7, 5).Descriptor(0, 0, 7, 5).Raw(ImageData(c.codeSize, codes, c.blockSizes));
  ASSERT_TRUE(Parse(WithNextFrame(g)));
  ASSERT_EQ(gif->FFrameCount, 2);
  EXPECT_EQ(FrameIndices(Frame(1)), Ints(indices));
  EXPECT_EQ(FrameIndices(Frame(2)), Ints(kNextIndices));
}

INSTANTIATE_TEST_SUITE_P(Reader, SubBlockSplit,
                         testing::Values(SplitCase{"NineBitCodesInOneByteBlocks", 8, {1}},
                                         SplitCase{"OneThenTwo", 8, {1, 2}},
                                         SplitCase{"Mixed", 8, {2, 1, 3, 255}},
                                         SplitCase{"Whole", 8, {255}},
                                         SplitCase{"ThreeBitCodesInOneByteBlocks", 2, {1}},
                                         SplitCase{"SixBitCodes", 5, {1, 3}}),
                         [](const auto& info) { return info.param.name; });

// Without an end code: a code whose bits all lie in the data is handed out,
// one that the data cuts is not, and nothing is made up from bytes after
// the terminator.
struct LastCodeCase {
  std::string name;
  int codeSize;
  std::function<void(CodeStream&)> codes;
  std::vector<int> indices;  // 4 × 1
  std::vector<int> blockSizes;
};

class LastCode : public ReaderTest, public testing::WithParamInterface<LastCodeCase> {};

TEST_P(LastCode, IsHandedOutOnlyWhenWhole) {
  const LastCodeCase& c = GetParam();
  CodeStream s(c.codeSize);
  c.codes(s);
  GifBytes g;
  g.Start(4, 2).Descriptor(0, 0, 4, 1).Raw(ImageData(c.codeSize, s.bytes(), c.blockSizes));
  ASSERT_TRUE(Parse(WithNextFrame(g)));
  ASSERT_EQ(gif->FFrameCount, 2);
  EXPECT_EQ(FrameIndices(Frame(1)), c.indices);
  EXPECT_EQ(FrameIndices(Frame(2)), Ints(kNextIndices));
}

const auto kEndsOnTheLastBit = [](CodeStream& s) { s.Clear().Raw(1).Code(2).Code(3); };
const auto kLastCodeCut = [](CodeStream& s) { s.Clear().Raw(1).Code(2).Bits(0x1F, 5); };

INSTANTIATE_TEST_SUITE_P(
    Reader, LastCode,
    testing::Values(LastCodeCase{"EndsOnTheLastBit", 3, kEndsOnTheLastBit, {1, 2, 3, 0}, {255}},
                    LastCodeCase{
                        "EndsOnTheLastBitOfOneByteBlocks", 3, kEndsOnTheLastBit, {1, 2, 3, 0}, {1}},
                    LastCodeCase{"CutCode", 8, kLastCodeCut, {1, 2, 0, 0}, {255}},
                    LastCodeCase{"CutCodeInOneByteBlocks", 8, kLastCodeCut, {1, 2, 0, 0}, {1}}),
    [](const auto& info) { return info.param.name; });

// Codes of 13 bits and more do not fit the table: the frame stays blank,
// with no mask bit even where its index 0 is the transparent one, and the
// reader passes its sub-blocks.
class LargeCodeSize : public ReaderTest, public testing::WithParamInterface<int> {};

TEST_P(LargeCodeSize, LeavesTheFrameBlank) {
  const Bytes noise = {0x2C, 0x21, 0x3B, 0xFF, 0x00, 0x01, 0x80, 0x55, 0xAA, 0x2C, 0xF9, 0x3B};
  const int sizes[] = {5, 1, 255};
  GifBytes g;
  g.Start(4, 2).Control(0, 0, 0).Descriptor(0, 0, 4, 2).Raw(ImageData(GetParam(), noise, sizes));
  ASSERT_TRUE(Parse(WithNextFrame(g)));
  ASSERT_EQ(gif->FFrameCount, 2);
  EXPECT_EQ(FrameIndices(Frame(1)), std::vector<int>(8, 0));
  EXPECT_EQ(MaskValues(Frame(1)), std::vector<int>(8, 0));
  EXPECT_EQ(FrameIndices(Frame(2)), Ints(kNextIndices));
}

INSTANTIATE_TEST_SUITE_P(Reader, LargeCodeSize, testing::Values(12, 13, 14, 15, 255));

// A raw code after a clear code can name a table entry not yet made; its
// entry then takes itself as prefix, and expanding it would never end.
TEST_F(ReaderTest, ChainThatLoopsEndsTheFrameData) {
  CodeStream s(2);
  s.Clear().Raw(6).Code(1).Code(6).Code(2).Code(3).End();
  GifBytes g;
  g.Start(4, 2).Descriptor(0, 0, 4, 1).Raw(ImageData(2, s.bytes()));
  ASSERT_TRUE(Parse(WithNextFrame(g)));
  ASSERT_EQ(gif->FFrameCount, 2);
  EXPECT_EQ(FrameIndices(Frame(1)), (std::vector<int>{6, 1, 0, 0}));
  EXPECT_EQ(FrameIndices(Frame(2)), Ints(kNextIndices));
}

// Code size 2: clear 4, end 5.
struct ClearCase {
  std::string name;
  std::function<void(CodeStream&)> codes;
  std::vector<int> indices;  // 6 × 1
};

class ClearCodes : public ReaderTest, public testing::WithParamInterface<ClearCase> {};

TEST_P(ClearCodes, DecodeAsTheStreamSays) {
  CodeStream s(2);
  GetParam().codes(s);
  GifBytes g;
  g.Start(6, 1).Descriptor(0, 0, 6, 1).Raw(ImageData(2, s.bytes()));
  ASSERT_TRUE(Parse(WithNextFrame(g)));
  ASSERT_EQ(gif->FFrameCount, 2);
  EXPECT_EQ(FrameIndices(Frame(1)), GetParam().indices);
  EXPECT_EQ(FrameIndices(Frame(2)), Ints(kNextIndices));
}

INSTANTIATE_TEST_SUITE_P(
    Reader, ClearCodes,
    testing::Values(ClearCase{"LeadingPair",
                              [](CodeStream& s) { s.Clear().Clear().Raw(1).Code(2).Code(3).End(); },
                              {1, 2, 3, 0, 0, 0}},
                    ClearCase{"PairMidStream",
                              [](CodeStream& s) {
                                s.Clear().Raw(1).Code(2).Clear().Clear().Raw(3).Code(1).End();
                              },
                              {1, 2, 3, 1, 0, 0}},
                    ClearCase{"ThreeMidStream",
                              [](CodeStream& s) {
                                s.Clear().Raw(1).Clear().Clear().Clear().Raw(2).Code(3).End();
                              },
                              {1, 2, 3, 0, 0, 0}},
                    // A clear code then the end code: the end code's low byte is a pixel
                    // and decoding goes on.
                    ClearCase{"ClearThenEndAtTheStart",
                              [](CodeStream& s) { s.Clear().Raw(5).Code(1).Code(2).End(); },
                              {5, 1, 2, 0, 0, 0}},
                    ClearCase{"ClearThenEndMidStream",
                              [](CodeStream& s) {
                                s.Clear().Raw(1).Code(2).Clear().Raw(5).Code(3).End();
                              },
                              {1, 2, 5, 3, 0, 0}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace reader_test
