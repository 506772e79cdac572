// One palette for all frames, and the fall-back to a palette per frame when
// the frames together have more than 256 colours.
#include <gtest/gtest.h>

#include "tests/writer/writer_fixture.h"

namespace writer_test {
namespace {

// Distinct colours, numbered from `first`.
std::vector<std::uint32_t> Ramp(std::uint32_t first, int count) {
  std::vector<std::uint32_t> colors(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    colors[static_cast<std::size_t>(i)] = ((first + i) * 0x010203u) & 0xFFFFFF;
  return colors;
}

struct TFallBackCase {
  std::string name;
  std::vector<std::pair<std::uint32_t, int>> frames;  // first colour, colour count
};

class FallBack : public ::testing::TestWithParam<TFallBackCase> {};

// The caller's OnePalette is cleared, and the stream is the one written with
// local tables from the start.
TEST_P(FallBack, WritesAsWithLocalTables) {
  auto encode = [&](bool onePalette, bool& onePaletteAfter) {
    TWriterApp w;
    TFrameList list;
    for (auto [first, count] : GetParam().frames) {
      TGIFEncodeFrame& f = list.Add(count / 10, 10, Ramp(first, count));
      f.Transparent = true;
      f.TransparentColor = ToTColor(first * 0x010203u);
    }
    TGIFEncodeInfo info = list.Info(onePalette, 9);
    EXPECT_TRUE(w.gif->EncodeGIF(info));
    EXPECT_EQ(w.gif->FStatus, 0);
    onePaletteAfter = info.OnePalette;
    return w.Stream();
  };
  bool after = true;
  const TBytes local = encode(false, after);
  EXPECT_FALSE(after);
  const TBytes fellBack = encode(true, after);
  EXPECT_FALSE(after);
  EXPECT_EQ(StreamDiff(fellBack, local), "");
}

INSTANTIATE_TEST_SUITE_P(
    Writer, FallBack,
    ::testing::Values(
        // Two frames of 200 colours, 300 distinct.
        TFallBackCase{"SecondFrame", {{0, 200}, {100, 200}}},
        // The 257th colour in frame 3; frame 4 is read only in the second pass.
        TFallBackCase{"ThirdFrameOfFour", {{0, 100}, {100, 100}, {200, 100}, {0, 10}}},
        // Exactly 256 together still fit; frame 3 then overflows alone.
        TFallBackCase{"AfterExactly256", {{0, 200}, {200, 56}, {256, 10}}}),
    [](const auto& info) { return info.param.name; });

// Up to 256 colours together share one table; each frame's transparent
// colour may be an entry an earlier frame added.
TEST(OnePalette, SharesTheTableUpTo256Colours) {
  TWriterApp w;
  TFrameList list;
  list.Add(20, 10, Ramp(0, 200));
  TGIFEncodeFrame& second = list.Add(10, 10, Ramp(156, 100));  // 56 new colours
  second.Transparent = true;
  second.TransparentColor = ToTColor(160 * 0x010203u);  // added by frame 1
  TGIFEncodeInfo info = list.Info(true);
  ASSERT_TRUE(w.gif->EncodeGIF(info));
  EXPECT_TRUE(info.OnePalette);

  std::vector<std::uint8_t> first(200), later(100);
  for (int i = 0; i < 200; ++i) first[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  for (int i = 0; i < 100; ++i)
    later[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(156 + i);
  TStreamBuilder want;
  want.Header().Screen(20, 10, 0x87).Table(Ramp(0, 256), 256).Loop(0);
  want.Control(0x00, 0, 0).Descriptor(0, 0, 20, 10, 0x00).Data(first, 256);
  want.Control(0x01, 0, 160).Descriptor(0, 0, 10, 10, 0x00).Data(later, 256).End();
  EXPECT_EQ(StreamDiff(w.Stream(), want.Bytes()), "");
}

// A monochrome bitmap is read as black and white.
TEST(OnePalette, MonochromeBitmapGivesBlackAndWhite) {
  TWriterApp w;
  vcl::TBitmap mono;
  mono.SetMonochrome(true);
  mono.SetSize(3, 1);
  gdi::BitmapView v = gdi::ViewBitmap(mono.Handle());
  ASSERT_EQ(v.bitsPerPixel, 1);
  v.bits[0] = 0x40;  // black, white, black
  TGIFEncodeFrame frame;
  frame.Bitmap = &mono;
  TGIFEncodeInfo info;
  info.FrameCount = 1;
  info.Frames[0] = &frame;
  ASSERT_TRUE(w.gif->EncodeGIF(info));
  TStreamBuilder want;
  want.Header().Screen(3, 1, 0x80).Table({0x000000, 0xFFFFFF}, 2).Control(0x00, 0, 0);
  want.Descriptor(0, 0, 3, 1, 0x00).Data({0, 1, 0}, 2).End();
  EXPECT_EQ(StreamDiff(w.Stream(), want.Bytes()), "");
}

}  // namespace
}  // namespace writer_test
