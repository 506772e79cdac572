// The 2 GiB bound: a file whose frames and buffers cannot fit fails the load
// as running out of memory does, before the memory is taken; files that fit
// load.
#include <string>

#include "tests/reader/reader_fixture.h"
#include "tests/reader/test_values.h"

namespace reader_test {
namespace {

// One short code: the frame's size costs memory, not its data.
Bytes Dot() {
  CodeStream s(2);
  s.Clear().Raw(1).End();
  return ImageData(2, s.bytes());
}

struct HugeCase {
  std::string name;
  int screenWidth, screenHeight;
  int left, top, width, height;
  int transparentIndex = -1;
};

class TooLarge : public ReaderTest, public testing::WithParamInterface<HugeCase> {};

TEST_P(TooLarge, FailsAsOutOfMemoryAndClears) {
  const HugeCase& c = GetParam();
  GifBytes small;
  small.Start(2, 2).Control(0, 0, 1).Frame(0, 0, 2, 2, Ramp(4));
  ASSERT_TRUE(LoadFile(small.Trailer().bytes()));
  ASSERT_NE(gif->FMaskDC, 0);

  GifBytes g;
  g.Start(c.screenWidth, c.screenHeight).Frame(0, 0, 1, 1, Ramp(1));
  g.Control(3, 1, c.transparentIndex).Descriptor(c.left, c.top, c.width, c.height).Raw(Dot());
  EXPECT_FALSE(LoadFile(g.Trailer().bytes()));
  EXPECT_EQ(gif->FStatus, 2);
  EXPECT_EQ(gif->FFrameCount, 0);
  EXPECT_TRUE(gif->FEmpty);
  EXPECT_EQ(gif->FFileName, "");
  EXPECT_EQ(gif->FImageDC, 0);
  EXPECT_EQ(gif->FMaskDC, 0);
  EXPECT_EQ(gif->FStream->Size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Reader, TooLarge,
    testing::Values(HugeCase{"Screen", 65535, 65535, 0, 0, 1, 1},
                    HugeCase{"Frame", 1, 1, 0, 0, 65535, 65535},
                    HugeCase{"FrameFarOut", 1, 1, 65535, 65535, 1, 1},
                    // 2 GiB of composite fits alone; the frame's picture
                    // (a byte a pixel) does not fit beside it.
                    HugeCase{"FrameAndComposite", 23000, 23000, 0, 0, 23000, 23000},
                    // The frame with its mask and save bitmaps fits, and so
                    // does the composite; both together do not.
                    HugeCase{"FrameWithItsBitmaps", 1, 1, 0, 0, 16000, 16000, 0}),
    [](const auto& info) { return info.param.name; });

// Many frames that each fit: the bound stops the load once they add up.
TEST_F(ReaderTest, ManyFramesFailAtTheBound) {
  GifBytes g;
  g.Start(1, 1);
  for (int i = 0; i < 64; ++i) g.Descriptor(0, 0, 128, 128).Raw(Dot());
  const Bytes bytes = g.Trailer().bytes();
  {
    // 64 pictures of 17 KiB each (a byte a pixel and the colour table).
    MemoryLimit limit(gdi::LiveMemory() + bytes.size() + (512 << 10));
    EXPECT_FALSE(LoadFile(bytes));
    EXPECT_EQ(gif->FStatus, 2);
    EXPECT_EQ(gif->FFrameCount, 0);
  }
  {
    MemoryLimit limit(gdi::LiveMemory() + bytes.size() + (6 << 20));
    EXPECT_TRUE(LoadFile(bytes));
    EXPECT_EQ(gif->FFrameCount, 64);
  }
}

// Refusing up front must not refuse what would load: a 256 x 256 frame
// needs its picture (64 KiB of indices and the 1 KiB colour table) and the
// composite (256 KiB), and when transparent its mask and the mask buffer
// (8 KiB each, one bit a pixel), all at once; its index buffer (64 KiB) is
// gone before the composite is made.
class JustFits : public ReaderTest, public testing::WithParamInterface<bool> {};

TEST_P(JustFits, RefusesOnlyWhatCannotFit) {
  const bool transparent = GetParam();
  GifBytes g;
  g.Start(1, 1, -1).Control(0, 0, transparent ? 0 : -1).Descriptor(0, 0, 256, 256).Raw(Dot());
  const Bytes bytes = g.Trailer().bytes();
  const std::size_t need =
      bytes.size() + (256 << 10) + (65 << 10) + (transparent ? 2 * (8 << 10) : 0);
  const std::size_t base = gdi::LiveMemory();
  {
    MemoryLimit limit(base + need - (4 << 10));
    EXPECT_FALSE(LoadFile(bytes));
    EXPECT_EQ(gif->FStatus, 2);
  }
  MemoryLimit limit(base + need + (4 << 10));
  EXPECT_TRUE(LoadFile(bytes));
  EXPECT_EQ(gif->FFrameCount, 1);
  EXPECT_EQ(gif->FTransparent, transparent);
}

INSTANTIATE_TEST_SUITE_P(Reader, JustFits, testing::Bool());

// The composite of the earlier file is released before the new one is made,
// so a file that fits once fits again.
TEST_F(ReaderTest, ReloadFitsWhereTheFirstLoadDid) {
  GifBytes g;
  g.Start(512, 512, -1).Frame(0, 0, 1, 1, Ramp(1));
  const Bytes bytes = g.Trailer().bytes();
  MemoryLimit limit(gdi::LiveMemory() + bytes.size() + (1 << 20) + (512 << 10));
  ASSERT_TRUE(LoadFile(bytes));
  EXPECT_TRUE(LoadFile(bytes));
  EXPECT_EQ(gif->FStatus, 0);
  EXPECT_EQ(gif->FFrameCount, 1);
}

}  // namespace
}  // namespace reader_test
