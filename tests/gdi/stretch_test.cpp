// StretchBlt: nearest-neighbour mapping source x = sx + floor(i * sw / w);
// in BLACKONWHITE a shrinking dimension ANDs the source pixels of each
// destination pixel, WHITEONBLACK ORs them, COLORONCOLOR takes the first.
#include "support.h"

namespace gditest {
namespace {

using Stretch = GdiTest;

// Checks how StretchBlt maps source pixels to destination pixels and how it combines them when
// shrinking. The first tests write small rows with Row, stretch them and compare RowOf with values
// worked out by hand, for both depths and the three stretch modes. Later ones cover clipping,
// source rectangles that leave the bitmap, refused extents and agreement with BitBlt. The
// randomised tests apply the same settings to the real DCs and to a DcState, snapshot the
// destination before drawing, and compare the whole result with ReferenceStretchBlt.
void Row(HBITMAP b, int y, std::initializer_list<std::uint32_t> values) {
  int x = 0;
  for (std::uint32_t v : values) SetPixel(b, x++, y, v);
}

std::vector<std::uint32_t> RowOf(HBITMAP b, int y, int n) {
  std::vector<std::uint32_t> out;
  for (int x = 0; x < n; ++x) out.push_back(GetPixel(b, x, y));
  return out;
}

using V = std::vector<std::uint32_t>;

TEST_F(Stretch, ShrinkingColourAndsThePixelValues) {
  MemoryBitmap s(4, 1, 32), d(2, 1, 32);
  Row(s.bitmap(), 0, {0xF0F0F0, 0x0F0FFF, 0x123456, 0xFFFFFF});
  // Pins the default mode, which the tests that never call SetStretchBltMode depend on.
  ASSERT_EQ(GetStretchBltMode(d.dc()), BLACKONWHITE);
  ASSERT_TRUE(StretchBlt(d.dc(), 0, 0, 2, 1, s.dc(), 0, 0, 4, 1, SRCCOPY));
  // Each destination pixel covers two source pixels: 0xF0F0F0 & 0x0F0FFF = 0x0000F0, and 0x123456
  // & 0xFFFFFF = 0x123456.
  EXPECT_EQ(RowOf(d.bitmap(), 0, 2), (V{0x0000F0, 0x123456}));
}

TEST_F(Stretch, ShrinkingMonoAndsTheBits) {
  MemoryBitmap s(6, 1, 1), d(2, 1, 1);
  // The spans are {1, 1, 1} and {0, 1, 1}; the single 0 is enough to clear the second result.
  Row(s.bitmap(), 0, {1, 1, 1, 0, 1, 1});
  ASSERT_TRUE(StretchBlt(d.dc(), 0, 0, 2, 1, s.dc(), 0, 0, 6, 1, SRCCOPY));
  EXPECT_EQ(RowOf(d.bitmap(), 0, 2), (V{1, 0}));
}

TEST_F(Stretch, ShrinkingBothDimensionsAndsEachBlock) {
  for (int bpp : {1, 32}) {
    // White for the depth in use, the value that leaves an AND unchanged, so one black pixel
    // decides its 2 x 2 block.
    const std::uint32_t one = bpp == 1 ? 1 : 0xFFFFFF;
    MemoryBitmap s(4, 4, bpp), d(2, 2, bpp);
    FillAll(s.bitmap(), one);
    SetPixel(s.bitmap(), 3, 1, 0);  // top-right block
    SetPixel(s.bitmap(), 0, 3, 0);  // bottom-left block
    ASSERT_TRUE(StretchBlt(d.dc(), 0, 0, 2, 2, s.dc(), 0, 0, 4, 4, SRCCOPY));
    EXPECT_EQ(RowOf(d.bitmap(), 0, 2), (V{one, 0})) << bpp;
    EXPECT_EQ(RowOf(d.bitmap(), 1, 2), (V{0, one})) << bpp;
  }
}

// Painting: a transparent composite stretched into the scratch bitmap, mask
// with SRCAND then image with SRCINVERT.
TEST_F(Stretch, MaskShrunkIntoColourKeepsOnlyWhollyTransparentBlocks) {
  MemoryBitmap mask(4, 2, 1), image(4, 2, 32), scratch(2, 1, 32);
  FillAll(mask.bitmap(), 1);
  SetPixel(mask.bitmap(), 2, 1, 0);  // one opaque pixel in the right block
  SetPixel(image.bitmap(), 2, 1, 0x00FF00);
  FillAll(scratch.bitmap(), 0x808080);  // background
  // Mask bits are combined before they become colours. The left block stays 1, turns white and
  // keeps the background; the right block becomes 0, turns black and clears it.
  ASSERT_TRUE(StretchBlt(scratch.dc(), 0, 0, 2, 1, mask.dc(), 0, 0, 4, 2, SRCAND));
  EXPECT_EQ(RowOf(scratch.bitmap(), 0, 2), (V{0x808080, 0}));
  // In the right block 0x00FF00 is ANDed with three black pixels and gives 0, so the XOR adds
  // nothing and the green pixel is lost to black.
  ASSERT_TRUE(StretchBlt(scratch.dc(), 0, 0, 2, 1, image.dc(), 0, 0, 4, 2, SRCINVERT));
  EXPECT_EQ(RowOf(scratch.bitmap(), 0, 2), (V{0x808080, 0}));  // AND of the block's colours
}

TEST_F(Stretch, GrowingRepeatsPixels) {
  MemoryBitmap s(2, 2, 32), d(5, 4, 32);
  Row(s.bitmap(), 0, {0xA, 0xB});
  Row(s.bitmap(), 1, {0xC, 0xD});
  ASSERT_TRUE(StretchBlt(d.dc(), 0, 0, 5, 4, s.dc(), 0, 0, 2, 2, SRCCOPY));
  // floor(i * 2 / 5) = 0, 0, 0, 1, 1 and floor(j * 2 / 4) = 0, 0, 1, 1.
  EXPECT_EQ(RowOf(d.bitmap(), 0, 5), (V{0xA, 0xA, 0xA, 0xB, 0xB}));
  EXPECT_EQ(RowOf(d.bitmap(), 1, 5), (V{0xA, 0xA, 0xA, 0xB, 0xB}));
  EXPECT_EQ(RowOf(d.bitmap(), 2, 5), (V{0xC, 0xC, 0xC, 0xD, 0xD}));
  EXPECT_EQ(RowOf(d.bitmap(), 3, 5), (V{0xC, 0xC, 0xC, 0xD, 0xD}));
}

TEST_F(Stretch, GrowingMonoIntoColourExpandsWithTheDestinationColours) {
  MemoryBitmap s(2, 1, 1), d(4, 1, 32);
  Row(s.bitmap(), 0, {0, 1});
  // A COLORREF keeps red in its low byte while pixels keep it in the high one of the three, so
  // RGB(0x11, 0x22, 0x33) is expected as pixel 0x112233.
  SetTextColor(d.dc(), RGB(0x11, 0x22, 0x33));
  SetBkColor(d.dc(), RGB(0x44, 0x55, 0x66));
  ASSERT_TRUE(StretchBlt(d.dc(), 0, 0, 4, 1, s.dc(), 0, 0, 2, 1, SRCCOPY));
  EXPECT_EQ(RowOf(d.bitmap(), 0, 4), (V{0x112233, 0x112233, 0x445566, 0x445566}));
}

TEST_F(Stretch, ShrinkingColourIntoMonoCombinesFirstThenCompares) {
  // The source pixels are ANDed as colours, then compared with the source
  // DC's background: white & white = white -> 1; white & grey -> not white.
  MemoryBitmap s(4, 1, 32), d(2, 1, 1);
  Row(s.bitmap(), 0, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x808080});
  ASSERT_TRUE(StretchBlt(d.dc(), 0, 0, 2, 1, s.dc(), 0, 0, 4, 1, SRCCOPY));
  EXPECT_EQ(RowOf(d.bitmap(), 0, 2), (V{1, 0}));
}

TEST_F(Stretch, ColorOnColorTakesTheNearestPixel) {
  MemoryBitmap s(4, 1, 32), d(2, 1, 32);
  Row(s.bitmap(), 0, {0x1, 0x2, 0x3, 0x4});
  // The setter returns the previous mode, here the default.
  EXPECT_EQ(SetStretchBltMode(d.dc(), COLORONCOLOR), BLACKONWHITE);
  ASSERT_TRUE(StretchBlt(d.dc(), 0, 0, 2, 1, s.dc(), 0, 0, 4, 1, SRCCOPY));
  // The nearest pixels are floor(0 * 4 / 2) = 0 and floor(1 * 4 / 2) = 2, which hold 0x1 and 0x3.
  EXPECT_EQ(RowOf(d.bitmap(), 0, 2), (V{0x1, 0x3}));
}

TEST_F(Stretch, WhiteOnBlackOrsThePixels) {
  MemoryBitmap s(4, 1, 32), d(2, 1, 32), ms(4, 1, 1), md(2, 1, 1);
  Row(s.bitmap(), 0, {0x100000, 0x000001, 0x0, 0x0});
  Row(ms.bitmap(), 0, {0, 1, 0, 0});
  // The mode belongs to a DC, so the colour and mono destinations each need their own call.
  SetStretchBltMode(d.dc(), WHITEONBLACK);
  SetStretchBltMode(md.dc(), WHITEONBLACK);
  ASSERT_TRUE(StretchBlt(d.dc(), 0, 0, 2, 1, s.dc(), 0, 0, 4, 1, SRCCOPY));
  ASSERT_TRUE(StretchBlt(md.dc(), 0, 0, 2, 1, ms.dc(), 0, 0, 4, 1, SRCCOPY));
  // 0x100000 | 0x000001 = 0x100001; an AND would have given 0 here and in the mono row.
  EXPECT_EQ(RowOf(d.bitmap(), 0, 2), (V{0x100001, 0x0}));
  EXPECT_EQ(RowOf(md.bitmap(), 0, 2), (V{1, 0}));
}

TEST_F(Stretch, TheDestinationDcsModeApplies) {
  MemoryBitmap s(4, 1, 32), d(2, 1, 32);
  Row(s.bitmap(), 0, {0x1, 0x2, 0x3, 0x4});
  SetStretchBltMode(s.dc(), COLORONCOLOR);  // ignored: the source's mode
  ASSERT_TRUE(StretchBlt(d.dc(), 0, 0, 2, 1, s.dc(), 0, 0, 4, 1, SRCCOPY));
  // Both ANDs are 0. Had the source DC's mode been used, the row would be 0x1, 0x3.
  EXPECT_EQ(RowOf(d.bitmap(), 0, 2), (V{0x1 & 0x2, 0x3 & 0x4}));
}

TEST_F(Stretch, ClippingNeverChangesTheMapping) {
  std::mt19937 rng(21);
  for (int bpp : {32, 1}) {
    MemoryBitmap s(37, 23, bpp), full(50, 30, bpp), clipped(50, 30, bpp);
    FillRandom(s.bitmap(), rng);
    // The unclipped result serves as the model for the clipped one, so the test needs no reference
    // implementation.
    ASSERT_TRUE(StretchBlt(full.dc(), 0, 0, 50, 30, s.dc(), 0, 0, 37, 23, SRCCOPY));
    // The same stretch placed at a negative origin and clipped.
    SetViewportOrgEx(clipped.dc(), -7, -4, nullptr);
    IntersectClipRect(clipped.dc(), 10, 6, 40, 20);  // device (3, 2) .. (33, 16)
    ASSERT_TRUE(StretchBlt(clipped.dc(), 0, 0, 50, 30, s.dc(), 0, 0, 37, 23, SRCCOPY));
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 50; ++x) {
        // The origin of (-7, -4) shifts the picture, so device pixel (3, 2) must equal pixel (10,
        // 6) of the full stretch. Pixels outside the clip keep the 0 of a new bitmap.
        const bool inside = x >= 3 && x < 33 && y >= 2 && y < 16 && x + 7 < 50 && y + 4 < 30;
        const std::uint32_t expected = inside ? GetPixel(full.bitmap(), x + 7, y + 4) : 0u;
        ASSERT_EQ(GetPixel(clipped.bitmap(), x, y), expected) << bpp << " " << x << "," << y;
      }
    }
  }
}

TEST_F(Stretch, SourceRectangleReachingPastTheSourceBitmap) {
  // Spans [2,4) [4,6) [6,8) [8,10) cut to the 4-pixel source: only the first
  // destination pixel has source pixels; the others stay.
  MemoryBitmap s(4, 1, 32), d(4, 1, 32);
  Row(s.bitmap(), 0, {0x1, 0x2, 0x7, 0xE});
  FillAll(d.bitmap(), 0x99);
  ASSERT_TRUE(StretchBlt(d.dc(), 0, 0, 4, 1, s.dc(), 2, 0, 8, 1, SRCCOPY));
  EXPECT_EQ(RowOf(d.bitmap(), 0, 4), (V{0x7 & 0xE, 0x99, 0x99, 0x99}));
  // A span partly before the source start combines only what lies inside.
  FillAll(d.bitmap(), 0x99);
  // Four source pixels from -1 give the spans [-1, 1) and [1, 3). The first keeps just pixel 0,
  // and the second yields 0x2 & 0x7 = 0x2.
  ASSERT_TRUE(StretchBlt(d.dc(), 0, 0, 2, 1, s.dc(), -1, 0, 4, 1, SRCCOPY));
  EXPECT_EQ(RowOf(d.bitmap(), 0, 2), (V{0x1, 0x2 & 0x7}));
}

TEST_F(Stretch, ExtentsAndEqualSizes) {
  MemoryBitmap s(4, 4, 32), d(8, 8, 32);
  FillAll(s.bitmap(), 0x123456);
  // Mirroring is not supported.
  EXPECT_FALSE(StretchBlt(d.dc(), 0, 0, -8, 8, s.dc(), 0, 0, 4, 4, SRCCOPY));
  EXPECT_FALSE(StretchBlt(d.dc(), 0, 0, 8, 8, s.dc(), 0, 0, 4, -4, SRCCOPY));
  // An empty source fails while an empty destination succeeds, because there the call has nothing
  // to draw.
  EXPECT_FALSE(StretchBlt(d.dc(), 0, 0, 8, 8, s.dc(), 0, 0, 0, 4, SRCCOPY));  // no source pixel
  EXPECT_TRUE(StretchBlt(d.dc(), 0, 0, 0, 8, s.dc(), 0, 0, 4, 4, SRCCOPY));   // nothing to draw
  EXPECT_EQ(GetPixel(d.bitmap(), 0, 0), 0u);
  // Without a source: fills the destination rectangle.
  EXPECT_TRUE(StretchBlt(d.dc(), 6, 6, 2, 2, 0, 0, 0, 0, 0, WHITENESS));
  EXPECT_EQ(GetPixel(d.bitmap(), 7, 7), 0xFFFFFFu);
  EXPECT_EQ(GetPixel(d.bitmap(), 5, 5), 0u);
}

TEST_F(Stretch, EqualSizesBehaveExactlyLikeBitBlt) {
  std::mt19937 rng(4);
  for (int round = 0; round < 60; ++round) {
    // The remainders by 2 and 3 give all four depth pairs within any six rounds.
    const int dBpp = round % 2 ? 32 : 1, sBpp = round % 3 ? 32 : 1;
    MemoryBitmap s(41, 7, sBpp), a(45, 9, dBpp), b(45, 9, dBpp);
    FillRandom(s.bitmap(), rng);
    FillRandom(a.bitmap(), rng);
    // Gives b the same starting pixels as a; SRCINVERT mixes the destination into the result, so
    // the two must begin equal.
    ASSERT_TRUE(BitBlt(b.dc(), 0, 0, 45, 9, a.dc(), 0, 0, SRCCOPY));
    // x runs from -10 to 9 and sx from -5 to 14, so the 33-pixel rectangle can stick out on either
    // side of the source and past the destination's left edge.
    const int x = static_cast<int>(rng() % 20) - 10, sx = static_cast<int>(rng() % 20) - 5;
    ASSERT_TRUE(BitBlt(a.dc(), x, 1, 33, 6, s.dc(), sx, 0, SRCINVERT));
    ASSERT_TRUE(StretchBlt(b.dc(), x, 1, 33, 6, s.dc(), sx, 0, 33, 6, SRCINVERT));
    ASSERT_EQ(FirstDifference(Snapshot(a.bitmap()), Snapshot(b.bitmap())), "");
  }
}

// Every mode, format pair and operation, shrinking and growing, with
// origins and clip rectangles: the row kernels against the reference.
TEST_F(Stretch, RandomAgainstTheReference) {
  std::mt19937 rng(9);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const int modes[] = {BLACKONWHITE, WHITEONBLACK, COLORONCOLOR};
  const DWORD rops[] = {SRCCOPY, SRCAND, SRCINVERT, DSTANDNOTSRC};
  for (int round = 0; round < 600; ++round) {
    const int dBpp = uniform(0, 1) ? 32 : 1, sBpp = uniform(0, 1) ? 32 : 1;
    MemoryBitmap d(uniform(1, 70), uniform(1, 12), dBpp), s(uniform(1, 140), uniform(1, 20), sBpp);
    FillRandom(d.bitmap(), rng);
    FillRandom(s.bitmap(), rng);
    // These mirror the DC settings for the reference. A setting changed on a DC below must be
    // changed here too, or the comparison fails for the wrong reason.
    DcState ds, ss;
    ds.mode = modes[uniform(0, 2)];
    ds.originX = uniform(-10, 10);
    ds.originY = uniform(-3, 3);
    ss.originX = uniform(-10, 10);
    ss.originY = uniform(-3, 3);
    // Equal channels read the same in COLORREF and pixel order, so these values need no swapping
    // between the DC and the reference.
    ds.text = RGB(0x0F, 0x0F, 0x0F);
    ds.bk = RGB(0xF0, 0xF0, 0xF0);
    ss.bk = uniform(0, 1) ? RGB(0xFF, 0xFF, 0xFF) : RGB(0x80, 0x80, 0x80);
    SetStretchBltMode(d.dc(), ds.mode);
    SetViewportOrgEx(d.dc(), ds.originX, ds.originY, nullptr);
    SetViewportOrgEx(s.dc(), ss.originX, ss.originY, nullptr);
    SetTextColor(d.dc(), ds.text);
    SetBkColor(d.dc(), ds.bk);
    SetBkColor(s.dc(), ss.bk);
    if (uniform(0, 2) == 0) {
      const int l = uniform(-20, 40), t = uniform(-5, 8);
      const int r = l + uniform(1, 50), b = t + uniform(1, 10);
      IntersectClipRect(d.dc(), l, t, r, b);
      ds.clipped = true;
      // IntersectClipRect takes logical coordinates while DcState holds device ones, so the origin
      // is added: l = 5 with originX = -3 gives 2. The clip must therefore be set after the
      // viewport origin.
      ds.clipLeft = l + ds.originX;
      ds.clipTop = t + ds.originY;
      ds.clipRight = r + ds.originX;
      ds.clipBottom = b + ds.originY;
    }
    const DWORD rop = rops[uniform(0, 3)];
    // The rectangles often exceed the bitmaps, which are at most 70 and 140 pixels wide, so cuts
    // at the edges are tested as well.
    const int x = uniform(-20, 30), y = uniform(-5, 6), w = uniform(1, 90), h = uniform(1, 14);
    const int sx = uniform(-20, 60), sy = uniform(-5, 10), sw = uniform(1, 150),
              sh = uniform(1, 25);
    Image expected = Snapshot(d.bitmap());
    ReferenceStretchBlt(expected, ds, x, y, w, h, Snapshot(s.bitmap()), ss, sx, sy, sw, sh, rop);
    ASSERT_TRUE(StretchBlt(d.dc(), x, y, w, h, s.dc(), sx, sy, sw, sh, rop));
    ASSERT_EQ(FirstDifference(expected, Snapshot(d.bitmap())), "")
        << "round " << round << ": " << w << "x" << h << " from " << sw << "x" << sh << " mode "
        << ds.mode << " " << dBpp << "<-" << sBpp;
  }
}

// Shrinking by every ratio from 1 to 9 source pixels per destination pixel
// (spans of k and k + 1, and spans cut by the source's edges), and by wide
// ratios; narrow and wide rows, odd source offsets, both modes that combine.
TEST_F(Stretch, ShrinkingSpansOfEveryWidthAgainstTheReference) {
  std::mt19937 rng(77);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const DWORD rops[] = {SRCCOPY, SRCAND, SRCINVERT, DSTANDNOTSRC};
  for (int k : {1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 23, 26, 33}) {
    for (int round = 0; round < 24; ++round) {
      const int dBpp = uniform(0, 1) ? 32 : 1, sBpp = round % 2 ? 32 : 1;
      // Every third round uses a very narrow row. The upper limit falls as k grows, from 300 at k
      // = 1 to 47 at k = 33, which keeps the source widths manageable.
      const int w = round % 3 == 0 ? uniform(1, 4) : uniform(5, 260 / k + 40);
      const int h = uniform(1, 4);
      // The extra 0 to w - 1 pixels keep the ratio below k + 1. With w = 4, k = 3 and 2 extra, sw
      // is 14 and the spans start at 0, 3, 7 and 10, so they are 3, 4, 3 and 4 wide.
      const int sw = w * k + uniform(0, w - 1), sh = h * uniform(1, 3) + uniform(0, h - 1);
      // Source rectangle inside, or reaching past either edge of the source.
      const int sx = uniform(-9, 9) * 2 + 1, sy = uniform(-1, 1);
      // The destination has room for the largest x, and a free row above and below to reveal stray
      // writes. The source may be up to 8 pixels narrower than sw, hence the lower bound of 1.
      MemoryBitmap d(w + 6, h + 2, dBpp), s(std::max(1, sw + uniform(-8, 8)), sh + 1, sBpp);
      FillRandom(d.bitmap(), rng);
      FillRandom(s.bitmap(), rng);
      // A pixel stays random with a chance of 1 in 3k + 1, so wider spans do not nearly always AND
      // to black.
      if (round % 4 != 0) {
        // Mostly white with a few random pixels, so that ANDed spans differ.
        const std::uint32_t white = sBpp == 32 ? 0xFFFFFF : 1;
        for (int y = 0; y < s.height(); ++y)
          for (int x = 0; x < s.width(); ++x)
            if (uniform(0, 3 * k) != 0) SetPixel(s.bitmap(), x, y, white);
      }
      DcState ds, ss;
      ds.mode = round % 5 == 4 ? WHITEONBLACK : BLACKONWHITE;
      ds.text = RGB(0x0F, 0x0F, 0x0F);
      ds.bk = RGB(0xF0, 0xF0, 0xF0);
      SetStretchBltMode(d.dc(), ds.mode);
      SetTextColor(d.dc(), ds.text);
      SetBkColor(d.dc(), ds.bk);
      const DWORD rop = rops[uniform(0, 3)];
      const int x = uniform(-2, 5);
      Image expected = Snapshot(d.bitmap());
      ReferenceStretchBlt(expected, ds, x, 1, w, h, Snapshot(s.bitmap()), ss, sx, sy, sw, sh, rop);
      ASSERT_TRUE(StretchBlt(d.dc(), x, 1, w, h, s.dc(), sx, sy, sw, sh, rop));
      ASSERT_EQ(FirstDifference(expected, Snapshot(d.bitmap())), "")
          << "k " << k << " round " << round << ": " << w << "x" << h << " from " << sw << "x" << sh
          << " at " << sx << " mode " << ds.mode << " " << dBpp << "<-" << sBpp;
    }
  }
}

// A paint repeats the same stretches frame after frame, a mono mask and a
// colour image in turn; whatever is kept between calls must follow every
// change of source, mode, stride or rectangle.
TEST_F(Stretch, RepeatedStretchesFollowEveryChange) {
  std::mt19937 rng(31);
  // mask and wideMask differ in width alone, so a stretch of the same 47 columns must still notice
  // the longer rows.
  MemoryBitmap mask(47, 30, 1), wideMask(80, 30, 1), image(47, 30, 32), scratch(13, 9, 32);
  struct Step {
    HDC source;
    int sx, sw, mode;
  };
  // Neighbouring steps change the source, the mode or the rectangle, some of them just one of
  // these. Steps 5 and 6 share mask and columns but switch the mode; the last two start at column
  // 3 and end at the same edge, 3 + 44 = 47.
  const Step steps[] = {{wideMask.dc(), 0, 47, BLACKONWHITE}, {image.dc(), 0, 47, BLACKONWHITE},
                        {mask.dc(), 0, 47, BLACKONWHITE},     {image.dc(), 0, 47, BLACKONWHITE},
                        {mask.dc(), 0, 47, BLACKONWHITE},     {mask.dc(), 0, 47, WHITEONBLACK},
                        {image.dc(), 0, 47, WHITEONBLACK},    {image.dc(), 0, 47, COLORONCOLOR},
                        {image.dc(), 3, 44, BLACKONWHITE},    {mask.dc(), 3, 44, BLACKONWHITE}};
  for (int frame = 0; frame < 3; ++frame) {
    for (const Step& step : steps) {
      // New source pixels before each step, under unchanged handles, so a result kept from an
      // earlier call would not match.
      for (HBITMAP b : {mask.bitmap(), wideMask.bitmap(), image.bitmap()}) FillRandom(b, rng);
      // About seven in eight image pixels turn white. A destination pixel covers roughly a dozen
      // source pixels, and fully random ones would AND to almost nothing.
      for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 47; ++x)
          if (rng() % 8 != 0) SetPixel(image.bitmap(), x, y, 0xFFFFFF);
      // SRCAND can only clear bits, so without a refill the scratch bitmap would go dark after a
      // few steps and hide differences.
      FillRandom(scratch.bitmap(), rng);
      DcState ds, ss;
      ds.mode = step.mode;
      SetStretchBltMode(scratch.dc(), step.mode);
      const HBITMAP source = step.source == mask.dc()       ? mask.bitmap()
                             : step.source == wideMask.dc() ? wideMask.bitmap()
                                                            : image.bitmap();
      Image expected = Snapshot(scratch.bitmap());
      ReferenceStretchBlt(expected, ds, 0, 0, 13, 9, Snapshot(source), ss, step.sx, 0, step.sw, 30,
                          SRCAND);
      ASSERT_TRUE(
          StretchBlt(scratch.dc(), 0, 0, 13, 9, step.source, step.sx, 0, step.sw, 30, SRCAND));
      ASSERT_EQ(FirstDifference(expected, Snapshot(scratch.bitmap())), "")
          << "frame " << frame << " mode " << step.mode << " from " << step.sx;
    }
  }
}

TEST_F(Stretch, WithinOneBitmap) {
  std::mt19937 rng(13);
  for (int bpp : {32, 1}) {
    MemoryBitmap m(40, 20, bpp);
    FillRandom(m.bitmap(), rng);
    Image expected = Snapshot(m.bitmap());
    // An untouched copy for the reference to read while it writes expected. The source (0,
    // 0)..(20, 18) overlaps the destination (3, 2)..(33, 17), so StretchBlt must act as if it had
    // read the whole source before writing.
    const Image before = expected;
    ReferenceStretchBlt(expected, {}, 3, 2, 30, 15, before, {}, 0, 0, 20, 18, SRCCOPY);
    ASSERT_TRUE(StretchBlt(m.dc(), 3, 2, 30, 15, m.dc(), 0, 0, 20, 18, SRCCOPY));
    ASSERT_EQ(FirstDifference(expected, Snapshot(m.bitmap())), "") << bpp;
  }
}

}  // namespace
}  // namespace gditest
