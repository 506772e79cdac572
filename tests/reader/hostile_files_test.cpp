// Files made to hurt: many images, tiny sub-blocks everywhere, extensions
// that never end, wide frames. Each loads or fails as the reader says, and
// quickly, since every case is small by construction.
#include <string>

#include "tests/reader/reader_fixture.h"
#include "tests/reader/test_values.h"

namespace reader_test {
namespace {

TEST_F(ReaderTest, ThousandsOfTinyFramesStopAt256) {
  GifBytes g;
  g.Start(1, 1);
  for (int i = 0; i < 5000; ++i) g.Control(1, 1, 0).Frame(0, 0, 1, 1, Ramp(1, i));
  g.Netscape(3);
  ASSERT_TRUE(Parse(g.Trailer().bytes()));
  EXPECT_EQ(gif->FFrameCount, 256);
  EXPECT_EQ(gif->FLoopCount, 1);
  EXPECT_EQ(FrameIndices(Frame(256)), Ints(Ramp(1, 255)));
}

TEST_F(ReaderTest, ManyWideFramesLoad) {
  GifBytes g;
  g.Start(65535, 1, -1);
  CodeStream s(2);
  s.Clear().Raw(1).End();
  for (int i = 0; i < 256; ++i) g.Descriptor(0, 0, 65535, 1).Raw(ImageData(2, s.bytes()));
  ASSERT_TRUE(Parse(g.Trailer().bytes()));
  EXPECT_EQ(gif->FFrameCount, 256);
  EXPECT_EQ(gif->FImageWidth, 65535);
}

// Every extension and the image data in sub-blocks of one byte.
TEST_F(ReaderTest, OneByteSubBlocksThroughout) {
  const int one[] = {1};
  const auto indices = Ramp(40);
  const Bytes text = {'h', 'e', 'l', 'l', 'o'};
  GifBytes g;
  g.Start(8, 5).Byte(0x21).Byte(0xFE).Raw(SubBlocks(text, one));
  g.Byte(0x21).Byte(0xFF).Byte(11).Raw(
      Bytes{'X', 'M', 'P', ' ', 'D', 'a', 't', 'a', 'X', 'M', 'P'});
  g.Raw(SubBlocks(text, one));
  g.Netscape(2, std::vector<Bytes>{{7}, {8}, {9}});
  g.Control(1, 2)
      .Descriptor(0, 0, 8, 5)
      .Raw(ImageData(8, CodeStream(8).Literal(indices).End().bytes(), one));
  g.Frame(0, 0, 8, 5, indices);
  ASSERT_TRUE(Parse(g.Trailer().bytes()));
  ASSERT_EQ(gif->FFrameCount, 2);
  EXPECT_EQ(gif->FLoopCount, 2);
  EXPECT_EQ(FrameIndices(Frame(1)), Ints(indices));
  EXPECT_EQ(FrameIndices(Frame(2)), Ints(indices));
}

// An extension whose sub-blocks run to the end of the file ends the walk;
// the frames before it stay.
struct Endless {
  const char* name;
  Bytes start;
  int frames;  // image data that never ends still makes its frame
};

class EndlessExtension : public ReaderTest, public testing::WithParamInterface<Endless> {};

TEST_P(EndlessExtension, EndsTheWalk) {
  GifBytes g;
  g.Start(2, 2).Frame(0, 0, 2, 2, Ramp(4)).Raw(GetParam().start);
  for (int i = 0; i < 2000; ++i) g.Byte(3).Byte(0x2C).Byte(0x21).Byte(0x3B);
  ASSERT_TRUE(Parse(g.bytes()));
  EXPECT_EQ(gif->FStatus, 0);
  EXPECT_EQ(gif->FFrameCount, GetParam().frames);
}

INSTANTIATE_TEST_SUITE_P(Reader, EndlessExtension,
                         testing::Values(Endless{"Comment", {0x21, 0xFE}, 1},
                                         Endless{"PlainText", {0x21, 0x01, 3, 0, 0, 0}, 1},
                                         Endless{"Application", {0x21, 0xFF, 3, 'A', 'B', 'C'}, 1},
                                         Endless{"Looping",
                                                 {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P',
                                                  'E', '2', '.', '0', 3, 1, 0, 0},
                                                 1},
                                         Endless{
                                             "ImageData", {0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0, 8}, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// Image data that costs the decoder far more than its size: a megabyte of
// codes must not take seconds. Both are loads of one 1 x 1 frame.
// Codes that each name the longest string yet, again after every clear code.
Bytes LongStrings(int rounds) {
  CodeStream s(8);
  for (int r = 0; r < rounds; ++r) {
    s.Clear().Raw(511);  // a raw code above the indices keeps the exact expansion
    for (int next = 258; next < 510; ++next) s.Code(next);
    s.Code(1).Code(1);
    for (int next = 512; next < 4096; ++next) s.Code(next);
  }
  return ImageData(8, s.End().bytes());
}

// A clear code and a raw code above the indices, over and over.
Bytes ClearRawPairs(int pairs) {
  CodeStream s(2);
  for (int i = 0; i < pairs; ++i) s.Clear().Raw(6);
  return ImageData(2, s.End().bytes());
}

class CostlyData : public ReaderTest,
                   public testing::WithParamInterface<std::pair<const char*, Bytes (*)()>> {};

TEST_P(CostlyData, LoadsQuickly) {
  GifBytes g;
  g.Start(1, 1).Descriptor(0, 0, 1, 1).Raw(GetParam().second()).Frame(0, 0, 1, 1, Ramp(1));
  ASSERT_TRUE(Parse(g.Trailer().bytes()));
  EXPECT_EQ(gif->FFrameCount, 2);
}

INSTANTIATE_TEST_SUITE_P(Reader, CostlyData,
                         testing::Values(std::pair{"LongStrings", +[] { return LongStrings(190); }},
                                         std::pair{"ClearRawPairs",
                                                   +[] { return ClearRawPairs(1400000); }}),
                         [](const auto& info) { return std::string(info.param.first); });

TEST_F(ReaderTest, OnlyAHeaderIsRefused) {
  GifBytes g;
  g.Header();
  EXPECT_FALSE(LoadFile(g.bytes()));
  EXPECT_EQ(gif->FStatus, 2);
  EXPECT_TRUE(gif->FEmpty);
}

// A header, a screen and nothing else loads empty.
TEST_F(ReaderTest, OnlyHeaderAndScreenLoads) {
  GifBytes g;
  g.Start(3, 3);
  EXPECT_TRUE(LoadFile(g.bytes()));
  EXPECT_EQ(gif->FFrameCount, 0);
  EXPECT_FALSE(gif->FEmpty);
}

}  // namespace
}  // namespace reader_test
