/*
 * Runs BuildPalette on small pictures and checks the palette, indices, transparency fields and
 * status it leaves in the encode state. Build sets the frame number and gives the index buffer one
 * byte per pixel beforehand; tests that need a wrong size or marker bytes do this by hand. Frames
 * built in one state share its palette, so the later tests grow it over several calls. Too many
 * colours end in false with status 3, while unfit arguments throw.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "gif/palette_builder.h"
#include "tests/writer_codec/encode_support.h"
#include "tests/writer_codec/pixel_support.h"

namespace writer_codec {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Colors = std::vector<std::uint32_t>;

// Splits 0xRRGGBB with red first, so 0x102030 becomes {0x10, 0x20, 0x30}; the casts drop any
// higher bits.
gif::TPaletteEntry Entry(std::uint32_t rgb) {
  return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
          static_cast<std::uint8_t>(rgb)};
}

// Runs BuildPalette on frame Frame, with an index buffer of the frame's size.
bool Build(gif::TGIFEncodeState& state, const TTestImage& img, bool interlaced, std::uint32_t trans,
           std::uint8_t& status, int frame = 1) {
  state.CurFrame = frame;
  state.IndexBufs[frame].assign(static_cast<std::size_t>(img.Width * img.Height), 0);
  state.IndexSizes[frame] = state.IndexBufs[frame].size();
  return gif::BuildPalette(state, img.View(), interlaced, trans, status);
}

TEST(BuildPalette, ListsColoursInFirstSeenOrder) {
  const Colors px = {0x102030, 0xFF0000, 0x00FF00, 0x0000FF};
  const TTestImage img(2, 2, px);
  auto state = NewState();
  // Starting from 9 shows that success writes 0 into the status, whereas EncodeFrame leaves it
  // alone.
  std::uint8_t status = 9;
  ASSERT_TRUE(Build(*state, img, false, 0, status));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(state->ColorCount, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(state->Palette[i], Entry(px[i]));
  EXPECT_EQ(state->IndexBufs[1], (Bytes{0, 1, 2, 3}));
}

TEST(BuildPalette, RepeatsGiveTheFirstIndex) {
  // The last colour differs from the third by one in blue and still gets its own entry, so colours
  // are matched exactly.
  const Colors px = {0x0A0B0C, 0x0A0B0C, 0x010203, 0x0A0B0C, 0x010203, 0x010204};
  auto state = NewState();
  std::uint8_t status = 0;
  ASSERT_TRUE(Build(*state, TTestImage(3, 2, px), false, 0, status));
  EXPECT_EQ(state->ColorCount, 3);
  EXPECT_EQ(state->IndexBufs[1], (Bytes{0, 0, 1, 0, 1, 2}));
}

TEST(BuildPalette, InterlacedWalkVisitsTheFourPasses) {
  struct Case {
    int Height;
    std::vector<int> Rows;
  };
  const Case cases[] = {
      {0, {}},
      {1, {0}},
      {3, {0, 2, 1}},
      {5, {0, 4, 2, 1, 3}},
      {9, {0, 8, 4, 2, 6, 1, 3, 5, 7}},
      {17, {0, 8, 16, 4, 12, 2, 6, 10, 14, 1, 3, 5, 7, 9, 11, 13, 15}},
  };
  // Each row has a colour of its own, so the palette order reveals the order of the visits.
  // Indices are stored in that order too: with height 5, row 4 comes second, its colour 5 becomes
  // entry 1, and its two indices follow those of row 0.
  for (const Case& c : cases) {
    // Row y is coloured y + 1, two pixels wide.
    Colors px;
    // Colours start at 1, so no row matches the transparent colour 0 passed below.
    for (int y = 0; y < c.Height; ++y) px.insert(px.end(), 2, static_cast<std::uint32_t>(y + 1));
    auto state = NewState();
    std::uint8_t status = 0;
    ASSERT_TRUE(Build(*state, TTestImage(2, c.Height, px), true, 0, status)) << c.Height;
    ASSERT_EQ(state->ColorCount, c.Height);
    Bytes want;
    for (std::size_t k = 0; k < c.Rows.size(); ++k) {
      EXPECT_EQ(state->Palette[k], Entry(static_cast<std::uint32_t>(c.Rows[k] + 1))) << c.Height;
      want.insert(want.end(), 2, static_cast<std::uint8_t>(k));
    }
    EXPECT_EQ(state->IndexBufs[1], want) << c.Height;
  }
}

// The values rise by 1009 each, so none repeats, and they spread over more than one channel: entry
// 255 is 0x03EE0F. For the counts used here they stay within 24 bits.
Colors Distinct(int n) {
  Colors px;
  for (int i = 0; i < n; ++i) px.push_back(static_cast<std::uint32_t>(i) * 1009u + 0x000100u);
  return px;
}

TEST(BuildPalette, TakesExactly256Colours) {
  const Colors px = Distinct(256);
  auto state = NewState();
  std::uint8_t status = 0;
  ASSERT_TRUE(Build(*state, TTestImage(16, 16, px), false, 0, status));
  EXPECT_EQ(status, 0);
  // A full palette is not an overflow: the last colour gets index 255, the highest a byte can
  // hold.
  EXPECT_EQ(state->ColorCount, 256);
  EXPECT_EQ(state->Palette[255], Entry(px[255]));
  EXPECT_EQ(state->IndexBufs[1][255], 255);
}

TEST(BuildPalette, FailsAtThe257thColourLeavingTheRestUnwritten) {
  Colors px = Distinct(257);
  // If the walk went on after the failure, these would get the indices 3, 4 and 5 and overwrite
  // the markers.
  px.insert(px.end(), {px[3], px[4], px[5]});  // known colours after the failing one
  const TTestImage img(260, 1, px);
  auto state = NewState();
  state->CurFrame = 1;
  // Filled by hand because Build would put zeros here, and the test needs a marker to tell
  // unwritten places.
  state->IndexBufs[1].assign(260, 0xEE);
  std::uint8_t status = 0;
  EXPECT_FALSE(gif::BuildPalette(*state, img.View(), false, 0, status));
  EXPECT_EQ(status, 3);
  // The count includes the colour that failed, so after a failure it is one more than the entries
  // in use.
  EXPECT_EQ(state->ColorCount, 257);
  EXPECT_EQ(state->Palette[255], Entry(px[255]));
  const Bytes& idx = state->IndexBufs[1];
  for (int i = 0; i < 256; ++i) ASSERT_EQ(idx[i], i);
  for (int i = 256; i < 260; ++i) EXPECT_EQ(idx[i], 0xEE) << i;
}

TEST(BuildPalette, TransparentColourIgnoresTheTopByte) {
  const Colors px = {0x112233, 0x445566, 0x778899};
  for (std::uint32_t top : {0x00000000u, 0x80000000u, 0xFF000000u, 0x12000000u}) {
    auto state = NewState();
    std::uint8_t status = 0;
    // ToTColor swaps red and blue, giving 0x665544, and the top byte is then set over it; only the
    // lower 24 bits may decide the match.
    ASSERT_TRUE(Build(*state, TTestImage(3, 1, px), false, ToTColor(0x445566) | top, status));
    EXPECT_EQ(state->TransIndex[1], 1) << std::hex << top;
    EXPECT_TRUE(state->TransFound[1]);
  }
}

TEST(BuildPalette, AbsentTransparentColourLeavesTransIndexAsItWas) {
  const Colors px = {0x112233, 0x445566};
  for (std::uint8_t before : {std::uint8_t{255}, std::uint8_t{7}}) {
    auto state = NewState();
    state->TransIndex[1] = before;
    std::uint8_t status = 0;
    // One step away in blue from the second pixel, so a near match must not count.
    ASSERT_TRUE(Build(*state, TTestImage(2, 1, px), false, ToTColor(0x445567), status));
    EXPECT_EQ(state->TransIndex[1], before);
    EXPECT_FALSE(state->TransFound[1]);
  }
}

// TransIndex 255 is also what an untouched state holds, so only TransFound tells a real match at
// the last entry from no match.
TEST(BuildPalette, TransparentColourAtIndex255StaysTransparent) {
  const Colors px = Distinct(256);
  auto state = NewState();
  std::uint8_t status = 0;
  ASSERT_TRUE(Build(*state, TTestImage(256, 1, px), false, ToTColor(px[255]), status));
  EXPECT_EQ(state->TransIndex[1], 255);
  EXPECT_TRUE(state->TransFound[1]);
}

TEST(BuildPalette, FramesSharingAPaletteAppendToIt) {
  auto state = NewState();
  std::uint8_t status = 0;
  const Colors first = {0xAA0000, 0x00BB00, 0xAA0000};
  ASSERT_TRUE(Build(*state, TTestImage(3, 1, first), false, ToTColor(0x123456), status, 1));
  // Kept to show that building frame 2 does not rewrite the indices of frame 1.
  const Bytes firstIdx = state->IndexBufs[1];
  // Frame 2 meets a new colour, then both of frame 1's; its transparent
  // colour is one that frame 1 added.
  const Colors second = {0x0000CC, 0x00BB00, 0xAA0000, 0x0000CC};
  ASSERT_TRUE(Build(*state, TTestImage(2, 2, second), false, ToTColor(0xAA0000), status, 2));
  EXPECT_EQ(state->ColorCount, 3);
  EXPECT_EQ(state->Palette[0], Entry(0xAA0000));
  EXPECT_EQ(state->Palette[1], Entry(0x00BB00));
  EXPECT_EQ(state->Palette[2], Entry(0x0000CC));
  EXPECT_EQ(state->IndexBufs[1], firstIdx);
  // 0x0000CC is new and takes entry 2, while the other two colours are found at 1 and 0 from frame
  // 1.
  EXPECT_EQ(state->IndexBufs[2], (Bytes{2, 1, 0, 2}));
  EXPECT_EQ(state->TransIndex[2], 0);
  EXPECT_TRUE(state->TransFound[2]);
  EXPECT_FALSE(state->TransFound[1]);
  // An earlier frame's colour that this frame lacks is not its transparent one.
  const Colors third = {0x0000CC};
  // 0x00BB00 sits in the shared palette at entry 1, but no pixel of this frame uses it, so
  // TransFound stays false and the index keeps its starting value.
  ASSERT_TRUE(Build(*state, TTestImage(1, 1, third), false, ToTColor(0x00BB00), status, 3));
  EXPECT_FALSE(state->TransFound[3]);
  EXPECT_EQ(state->TransIndex[3], 255);
}

TEST(BuildPalette, FollowsAPaletteTheCallerChanged) {
  auto state = NewState();
  std::uint8_t status = 0;
  ASSERT_TRUE(Build(*state, TTestImage(2, 1, Colors{0xAA0000, 0x00BB00}), false, 0, status, 1));
  // Same count, other colours: the look-up must not go by the count alone.
  state->Palette[0] = Entry(0x0000CC);
  state->Palette[1] = Entry(0xDDDDDD);
  // By the changed palette these are entry 1, a new colour and entry 0. A look-up left over from
  // frame 1 would instead find 0xAA0000 at entry 0 and add nothing.
  const Colors px = {0xDDDDDD, 0xAA0000, 0x0000CC};
  ASSERT_TRUE(Build(*state, TTestImage(3, 1, px), false, 0, status, 2));
  EXPECT_EQ(state->ColorCount, 3);
  EXPECT_EQ(state->IndexBufs[2], (Bytes{1, 2, 0}));
  EXPECT_EQ(state->Palette[2], Entry(0xAA0000));
}

TEST(BuildPalette, SharedPaletteOverflowsAcrossFrames) {
  auto state = NewState();
  std::uint8_t status = 0;
  const Colors all = Distinct(300);
  ASSERT_TRUE(Build(*state, TTestImage(200, 1, Colors(all.begin(), all.begin() + 200)), false, 0,
                    status, 1));
  // Colours 150 to 259: the first 50 are known from frame 1, the next 56 fill the palette from 200
  // to 256, and the one after that fails, which leaves the count at 257.
  EXPECT_FALSE(Build(*state, TTestImage(110, 1, Colors(all.begin() + 150, all.begin() + 260)),
                     false, 0, status, 2));
  EXPECT_EQ(status, 3);
  EXPECT_EQ(state->ColorCount, 257);
}

TEST(BuildPalette, RejectsBuffersThatDoNotFitTheFrame) {
  const Colors px(6, 0x010203);
  const TTestImage img(3, 2, px);
  struct Case {
    const char* Name;
    gif::TBGRXPixels Pixels;
    std::size_t IndexBuf;
    int ColorCount;
  };
  // Each case breaks one condition and keeps the rest fitting. The first asks for nine pixels
  // where the bits hold six, but its index buffer has nine places, so only the pixel check can
  // refuse it.
  const Case cases[] = {
      {"pixels too few", {3, 3, img.Bits}, 9, 0},
      {"index buffer too small", {3, 2, img.Bits}, 5, 0},
      {"negative width", {-3, 2, img.Bits}, 6, 0},
      {"negative height", {3, -2, img.Bits}, 6, 0},
      {"colour count above 256", {3, 2, img.Bits}, 6, 257},
      {"negative colour count", {3, 2, img.Bits}, 6, -1},
  };
  for (const Case& c : cases) {
    auto state = NewState();
    state->CurFrame = 1;
    state->IndexBufs[1].assign(c.IndexBuf, 0);
    state->ColorCount = c.ColorCount;
    std::uint8_t status = 0;
    EXPECT_THROW(gif::BuildPalette(*state, c.Pixels, false, 0, status), std::invalid_argument)
        << c.Name;
  }
  auto state = NewState();
  std::uint8_t status = 0;
  // Frames count from 1, so 0 is refused as out of range, not as an invalid argument.
  state->CurFrame = 0;
  EXPECT_THROW(gif::BuildPalette(*state, img.View(), false, 0, status), std::out_of_range);
}

}  // namespace
}  // namespace writer_codec
