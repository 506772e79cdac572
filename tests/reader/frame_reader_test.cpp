// One image at a time: its timing and disposal from the control extension,
// its colour table, its picture and mask, its save bitmaps, frames without
// pixels.
#include <string>
#include <tuple>

#include "tests/reader/reader_fixture.h"
#include "tests/reader/test_values.h"

namespace reader_test {
namespace {

const std::vector<std::uint8_t> kPixels = {1, 2, 3, 4};

UINT PaletteSize(const TFrame& f) {
  return GetPaletteEntries(f.FBitmap->Palette(), 0, 0, nullptr);
}

TEST_F(ReaderTest, FrameWithoutControlExtension) {
  GifBytes g;
  g.Start(2, 2).Frame(0, 0, 2, 2, kPixels);
  ASSERT_TRUE(Parse(g.Trailer().bytes()));
  ASSERT_EQ(gif->FFrameCount, 1);
  const TFrame& f = Frame(1);
  EXPECT_EQ(f.FDisposal, 0);
  EXPECT_EQ(f.FDelay, 1);
  EXPECT_FALSE(f.FTransparent);
  EXPECT_EQ(f.FMask, nullptr);
  EXPECT_EQ(f.FSavedBitmap, nullptr);
  EXPECT_EQ(FrameIndices(f), Ints(kPixels));
}

struct ControlCase {
  int disposal;
  int delayCs;
  int wantDisposal;
  int wantDelay;
};

class ControlFields : public ReaderTest, public testing::WithParamInterface<ControlCase> {};

TEST_P(ControlFields, GiveDisposalDelayAndSaveBitmaps) {
  const ControlCase& c = GetParam();
  GifBytes g;
  g.Start(9, 9).Control(c.disposal, c.delayCs).Frame(2, 1, 5, 3, Ramp(15));
  ASSERT_TRUE(Parse(g.Trailer().bytes()));
  const TFrame& f = Frame(1);
  EXPECT_EQ(f.FDisposal, c.wantDisposal);
  EXPECT_EQ(f.FDelay, c.wantDelay);
  if (c.wantDisposal == 3) {
    ASSERT_NE(f.FSavedBitmap, nullptr);
    ASSERT_NE(f.FSavedMask, nullptr);
    EXPECT_EQ(f.FSavedBitmap->Width(), 5);
    EXPECT_EQ(f.FSavedBitmap->Height(), 3);
    EXPECT_FALSE(f.FSavedBitmap->Monochrome());
    EXPECT_EQ(f.FSavedMask->Width(), 5);
    EXPECT_EQ(f.FSavedMask->Height(), 3);
    EXPECT_TRUE(f.FSavedMask->Monochrome());
  } else {
    EXPECT_EQ(f.FSavedBitmap, nullptr);
    EXPECT_EQ(f.FSavedMask, nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Reader, ControlFields,
                         testing::Values(ControlCase{0, 5, 0, 50}, ControlCase{1, 0, 1, 1},
                                         ControlCase{2, 1, 2, 10}, ControlCase{3, 7, 3, 70},
                                         ControlCase{4, 65535, 2, 655350}, ControlCase{5, 2, 2, 20},
                                         ControlCase{6, 3, 2, 30}, ControlCase{7, 4, 2, 40}));

// Local table sizes: 2^(bits + 1) entries read, so the next block is found.
class LocalTable : public ReaderTest, public testing::WithParamInterface<int> {};

TEST_P(LocalTable, HasTwoToTheBitsPlusOneEntries) {
  const int bits = GetParam();
  const int entries = 2 << bits;
  GifBytes g;
  g.Header().Screen(2, 2).Frame(0, 0, 2, 2, kPixels, bits).Frame(0, 0, 2, 2, kPixels, bits);
  ASSERT_TRUE(Parse(g.Trailer().bytes()));
  ASSERT_EQ(gif->FFrameCount, 2);
  EXPECT_TRUE(Frame(1).FHasLocalPalette);
  EXPECT_EQ(Frame(1).FColorBits, bits + 1);
  EXPECT_EQ(PaletteSize(Frame(1)), static_cast<UINT>(entries));
  EXPECT_EQ(FrameIndices(Frame(2)), Visible(Ints(kPixels), entries));
}

INSTANTIATE_TEST_SUITE_P(Reader, LocalTable, testing::Values(0, 1, 6, 7));

// Rows of an interlaced frame arrive as rows 0, 8, ...; 4, 12, ...; 2, 6,
// ...; 1, 3, ...
TEST_F(ReaderTest, InterlacedRowsLandInPlace) {
  const std::vector<std::uint8_t> arriving = {10, 18, 14, 12, 16, 11, 13, 15, 17};
  GifBytes g;
  g.Start(1, 9).Frame(0, 0, 1, 9, arriving, -1, true);
  ASSERT_TRUE(Parse(g.Trailer().bytes()));
  EXPECT_TRUE(Frame(1).FInterlaced);
  EXPECT_EQ(FrameIndices(Frame(1)), (std::vector<int>{10, 11, 12, 13, 14, 15, 16, 17, 18}));
}

TEST_F(ReaderTest, FrameAfterLargeLocalTableReadsTheWholeGlobalTable) {
  GifBytes g;
  g.Header().Screen(2, 2, 0x80).Table(0);  // 2 entries in the file
  g.Frame(0, 0, 2, 2, kPixels, 7).Frame(0, 0, 2, 2, kPixels);
  ASSERT_TRUE(Parse(g.Trailer().bytes()));
  const TFrame& f = Frame(2);
  EXPECT_FALSE(f.FHasLocalPalette);
  EXPECT_EQ(f.FColorBits, 0);
  EXPECT_EQ(f.FPalette, gif->FGlobalPalette.data());
  EXPECT_EQ(PaletteSize(f), 256u);
  EXPECT_EQ(FrameIndices(f), (std::vector<int>{1, -1, -1, -1}));  // 2 and up are zero
}

// The picture's colours and its palette's entries come from the table in
// use: frame after frame sharing the global one, a local one between them,
// and the next file's global table when it differs.
TEST_F(ReaderTest, ColoursAndPalettesFollowTheTableInUse) {
  auto entries = [](const vcl::TBitmap& b) {
    std::vector<std::uint32_t> out(GetPaletteEntries(b.Palette(), 0, 0, nullptr));
    std::vector<PALETTEENTRY> e(out.size());
    GetPaletteEntries(b.Palette(), 0, static_cast<UINT>(e.size()), e.data());
    for (std::size_t i = 0; i < e.size(); ++i)
      out[i] = e[i].peFlags << 24 | e[i].peRed << 16 | e[i].peGreen << 8 | e[i].peBlue;
    return out;
  };
  const long palettes = gdi::LiveObjects().palettes;
  for (int first : {0, 50, 50, 0}) {
    GifBytes g;
    g.Header().Screen(2, 2, 0x87).Table(7, first);
    g.Frame(0, 0, 2, 2, kPixels).Frame(0, 0, 2, 2, kPixels, 2);
    g.Control(0, 0, 9).Frame(0, 0, 2, 2, kPixels).Frame(0, 0, 2, 2, kPixels);
    ASSERT_TRUE(Parse(g.Trailer().bytes()));
    EXPECT_EQ(gdi::LiveObjects().palettes, palettes) << "made before anything asked for one";
    for (int k = 1; k <= 4; ++k) {
      const int from = k == 2 ? 0 : first;  // the local table starts at TestColor(0)
      std::vector<int> expected;
      for (std::uint8_t i : kPixels) expected.push_back(i + from);
      EXPECT_EQ(FrameIndices(Frame(k)), expected) << first << " frame " << k;
      const auto palette = entries(*Frame(k).FBitmap);
      ASSERT_EQ(palette.size(), k == 2 ? 8u : 256u) << first << " frame " << k;
      for (std::size_t i = 0; i < palette.size(); ++i)
        ASSERT_EQ(palette[i], TestColor(from + static_cast<int>(i)))
            << first << " " << k << " " << i;
    }
    // The transparent frame's mask: a palette of black and white.
    EXPECT_EQ(entries(*Frame(3).FMask), (std::vector<std::uint32_t>{0x000000, 0xFFFFFF})) << first;
  }
}

// The picture is black exactly where the mask is white, and only the
// transparent index is white.
struct TransparencyCase {
  std::string name;
  std::vector<std::uint8_t> pixels;  // 3 × 2
  int transparentIndex;
};

class Transparency : public ReaderTest, public testing::WithParamInterface<TransparencyCase> {};

TEST_P(Transparency, MaskAndPremultipliedPicture) {
  const TransparencyCase& c = GetParam();
  GifBytes g;
  g.Start(3, 2).Control(0, 0, c.transparentIndex).Frame(0, 0, 3, 2, c.pixels);
  ASSERT_TRUE(Parse(g.Trailer().bytes()));
  const TFrame& f = Frame(1);
  ASSERT_TRUE(f.FTransparent);
  EXPECT_EQ(f.FTransparentIndex, c.transparentIndex);
  const auto mask = MaskValues(f);
  const auto picture = FrameIndices(f);
  ASSERT_EQ(mask.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    const bool transparent = c.pixels[i] == c.transparentIndex;
    EXPECT_EQ(mask[i], transparent ? 1 : 0) << i;
    EXPECT_EQ(picture[i], transparent ? -1 : c.pixels[i]) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Reader, Transparency,
                         testing::Values(TransparencyCase{"Some", {1, 7, 7, 2, 7, 3}, 7},
                                         TransparencyCase{"IndexZero", {0, 5, 0, 5, 5, 0}, 0},
                                         TransparencyCase{"Absent", {1, 2, 3, 4, 5, 6}, 9},
                                         TransparencyCase{"All", {4, 4, 4, 4, 4, 4}, 4}),
                         [](const auto& info) { return info.param.name; });

// A raw code of 256 or more after a clear code keeps its low byte as the
// pixel but never matches the transparent index.
TEST_F(ReaderTest, RawCodeAboveTheIndicesIsNeverTransparent) {
  CodeStream s(8);
  s.Clear().Raw(300).Code(44).End();
  GifBytes g;
  g.Start(2, 1).Control(0, 0, 44).Descriptor(0, 0, 2, 1).Raw(ImageData(8, s.bytes()));
  ASSERT_TRUE(Parse(g.Trailer().bytes()));
  EXPECT_EQ(MaskValues(Frame(1)), (std::vector<int>{0, 1}));
  EXPECT_EQ(FrameIndices(Frame(1)), (std::vector<int>{44, -1}));
}

// Pixels the data never reaches hold index 0 but are not transparent, also
// when 0 is the transparent index: they keep the colour of index 0.
TEST_F(ReaderTest, PixelsPastShortDataAreNeverTransparent) {
  const std::vector<std::uint8_t> written = {0, 5, 0};
  GifBytes g;
  g.Start(3, 2).Control(0, 0, 0).Descriptor(0, 0, 3, 2).Raw(LiteralData(8, written));
  ASSERT_TRUE(Parse(g.Trailer().bytes()));
  EXPECT_EQ(MaskValues(Frame(1)), (std::vector<int>{1, 0, 1, 0, 0, 0}));
  EXPECT_EQ(FrameIndices(Frame(1)), (std::vector<int>{-1, 5, -1, 0, 0, 0}));
}

// A few transparent pixels in a frame, and a frame all transparent: black
// wherever the mask is white, the other colours kept, and the picture still
// held at a byte a pixel (beside the composite, the mask buffer and the
// frame's mask).
TEST_F(ReaderTest, SparseAndDenseMasksBlackenTheirPixels) {
  using gdi::BitmapKind;
  const std::uint64_t held = gdi::BitmapBytes(BitmapKind::kColor, 64, 32) +
                             2 * gdi::BitmapBytes(BitmapKind::kMonochrome, 64, 32) +
                             gdi::BitmapBytes(BitmapKind::kIndexedDib, 64, 32);
  for (int every : {40, 1}) {
    std::vector<std::uint8_t> pixels(64 * 32);
    for (std::size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = static_cast<std::uint8_t>(i % every == 0 ? 6 : 1 + i % 5);
    GifBytes g;
    g.Start(64, 32).Control(0, 0, 6).Frame(0, 0, 64, 32, pixels);
    gif->Clear();
    const std::size_t before = gdi::LiveMemory();
    ASSERT_TRUE(Parse(g.Trailer().bytes()));
    EXPECT_EQ(gdi::LiveMemory() - before, held) << every;
    std::vector<int> mask, picture;
    for (std::uint8_t i : pixels) {
      mask.push_back(i == 6);
      picture.push_back(i == 6 ? -1 : i);
    }
    EXPECT_EQ(MaskValues(Frame(1)), mask) << every;
    EXPECT_EQ(FrameIndices(Frame(1)), picture) << every;
  }
}

TEST_F(ReaderTest, PaletteOfMoreEntriesThanATableHoldsIsNone) {
  BITMAPINFO info{};
  info.bmiColors[255] = {1, 2, 3, 0};
  EXPECT_FALSE(TFrame::CreateDIBPalette(&info, 257));
  EXPECT_FALSE(TFrame::CreateDIBPalette(&info, -1));
  HPALETTE full = TFrame::CreateDIBPalette(&info, 256);
  PALETTEENTRY last{};
  ASSERT_EQ(GetPaletteEntries(full, 255, 1, &last), 1u);
  EXPECT_EQ(last.peRed, 3);
  EXPECT_EQ(last.peBlue, 1);
  EXPECT_TRUE(DeleteObject(full));
}

TEST_F(ReaderTest, FramesWithoutLocalTableLeaveTheGlobalTableAlone) {
  GifBytes g;
  g.Start(2, 2).Frame(0, 0, 2, 2, kPixels).Frame(0, 0, 2, 2, kPixels, 1);
  ASSERT_TRUE(Parse(g.Trailer().bytes()));
  const auto global = gif->FGlobalPalette;
  gif->ClearFrames();
  EXPECT_EQ(gif->FGlobalPalette, global);
  ASSERT_TRUE(Parse(g.bytes()));
  EXPECT_EQ(FrameIndices(Frame(1)), Ints(kPixels));
}

// Frames without pixels keep their place, timing and disposal; their data
// is passed and nothing is written.
struct EmptyFrameCase {
  std::string name;
  int width;
  int height;
  int disposal;
  int transparentIndex;
};

class EmptyFrame : public ReaderTest, public testing::WithParamInterface<EmptyFrameCase> {};

TEST_P(EmptyFrame, IsKeptWithItsDelayAndDisposal) {
  const EmptyFrameCase& c = GetParam();
  CodeStream s(2);
  s.Literal(kPixels).End();
  const int sizes[] = {1, 2};
  GifBytes g;
  g.Start(3, 3).Control(c.disposal, 7, c.transparentIndex).Descriptor(1, 1, c.width, c.height);
  g.Raw(ImageData(2, s.bytes(), sizes)).Frame(0, 0, 2, 2, kPixels);
  ASSERT_TRUE(Parse(g.Trailer().bytes()));
  ASSERT_EQ(gif->FFrameCount, 2);
  const TFrame& f = Frame(1);
  EXPECT_EQ(f.FWidth, c.width);
  EXPECT_EQ(f.FHeight, c.height);
  EXPECT_EQ(f.FDelay, 70);
  EXPECT_EQ(f.FDisposal, c.disposal);
  EXPECT_EQ(f.FTransparent, c.transparentIndex >= 0);
  EXPECT_EQ(FrameIndices(Frame(2)), Ints(kPixels));
  EXPECT_EQ(gif->FImageWidth, std::max(3, 1 + c.width));
  // Stepping through and painting both frames draws nothing of the empty one.
  for (int round = 0; round < 2; ++round) {
    gif->DisposeFrame(1);
    gif->FCurrentFrame = 2;
    gif->DrawCurrentFrame();
    gif->DisposeFrame(2);
    gif->FCurrentFrame = 1;
    gif->DrawCurrentFrame();
    gif->SetTile(round == 1);
    Pump();
  }
}

INSTANTIATE_TEST_SUITE_P(Reader, EmptyFrame,
                         testing::Values(EmptyFrameCase{"NoWidthRestorePrevious", 0, 3, 3, 2},
                                         EmptyFrameCase{"NoHeight", 3, 0, 2, -1},
                                         EmptyFrameCase{"NoSide", 0, 0, 1, 0},
                                         EmptyFrameCase{"WideWithoutRows", 65535, 0, 3, 1}),
                         [](const auto& info) { return info.param.name; });

// ReadFrame on its own, on the bytes of one image and its control bytes,
// builds the frame a load builds, and leaves the position after the data's
// terminator; on a byte that starts no image it is false, 10 bytes on.
TEST_F(ReaderTest, ReadFrameOnItsOwnBuildsTheLoadedFrame) {
  const std::vector<std::uint8_t> pixels = {1, 7, 7, 2, 7, 3, 4, 5, 7, 6, 1, 2};
  GifBytes g;
  g.Start(9, 9);
  const std::size_t controlAt = g.size();
  g.Control(3, 7, 7);
  const std::size_t imageAt = g.size();
  g.Frame(2, 1, 4, 3, pixels, 2, true);
  const std::size_t imageEnd = g.size();
  const Bytes bytes = g.Trailer().bytes();
  ASSERT_TRUE(Parse(bytes));
  const TFrame& loaded = Frame(1);

  TFrame frame(gif);
  const std::uint8_t* position = bytes.data() + imageAt;
  ASSERT_TRUE(frame.ReadFrame(position, bytes.data() + bytes.size(), gif->FGlobalPalette.data(),
                              bytes.data() + controlAt + 2));
  EXPECT_EQ(position, bytes.data() + imageEnd);
  EXPECT_EQ(std::tuple(frame.FLeft, frame.FTop, frame.FWidth, frame.FHeight, frame.FColorBits),
            std::tuple(2, 1, 4, 3, 3));
  EXPECT_EQ(std::tuple(frame.FDisposal, frame.FDelay, frame.FInterlaced, frame.FTransparent,
                       frame.FTransparentIndex),
            std::tuple(loaded.FDisposal, loaded.FDelay, true, true, loaded.FTransparentIndex));
  EXPECT_EQ(FrameIndices(frame), FrameIndices(loaded));
  EXPECT_EQ(MaskValues(frame), MaskValues(loaded));
  ASSERT_NE(frame.FSavedBitmap, nullptr);
  EXPECT_EQ(frame.FSavedBitmap->Width(), 4);

  TFrame none(gif);
  position = bytes.data() + controlAt;
  EXPECT_FALSE(none.ReadFrame(position, bytes.data() + bytes.size(), gif->FGlobalPalette.data(),
                              bytes.data() + controlAt + 2));
  EXPECT_EQ(position, bytes.data() + controlAt + 10);
  EXPECT_EQ(none.FWidth, 0);
}

}  // namespace
}  // namespace reader_test
