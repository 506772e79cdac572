// Clipping: to the destination bitmap, the destination DC's clip rectangle
// (after the viewport origin) and the source bitmap; negative origins.
#include "support.h"

namespace gditest {
namespace {

using Clipping = GdiTest;

// Puts x in the red byte, y in the green and 7 in the blue, so Pattern(2, 3) is 0x020307.
// Positions stay distinct while x and y are below 256, which lets a copy that is off by one pixel
// show up. The 7 keeps the colours apart from black and from the 0xABCDEF fill.
std::uint32_t Pattern(int x, int y) {
  return static_cast<std::uint32_t>(0x010000 * x + 0x000100 * y + 7);
}

// Takes only the size from the view; the pixels go in through SetPixel.
void FillPattern(HBITMAP b) {
  const gdi::BitmapView v = gdi::ViewBitmap(b);
  for (int y = 0; y < v.height; ++y)
    for (int x = 0; x < v.width; ++x) SetPixel(b, x, y, Pattern(x, y));
}

// With the destination at (-2, -3), source pixel (2, 3) lands on (0, 0), and the 6 x 6 bitmap
// shows source columns 2 to 7 and rows 3 to 8.
TEST_F(Clipping, NegativeDestinationOriginShowsTheMiddleOfTheSource) {
  MemoryBitmap s(10, 10, 32), d(6, 6, 32);
  FillPattern(s.bitmap());
  ASSERT_TRUE(BitBlt(d.dc(), -2, -3, 10, 10, s.dc(), 0, 0, SRCCOPY));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) ASSERT_EQ(GetPixel(d.bitmap(), x, y), Pattern(x + 2, y + 3));
}

TEST_F(Clipping, NegativeSourceOriginLeavesUncoveredPixels) {
  MemoryBitmap s(10, 10, 32), d(6, 6, 32);
  FillPattern(s.bitmap());
  FillAll(d.bitmap(), 0xABCDEF);
  ASSERT_TRUE(BitBlt(d.dc(), 0, 0, 6, 6, s.dc(), -2, -1, SRCCOPY));
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) {
      // Source (0, 0) lands on (2, 1). The two left columns and the top row have no source pixels
      // and must keep the fill.
      const std::uint32_t expected = (x < 2 || y < 1) ? 0xABCDEF : Pattern(x - 2, y - 1);
      ASSERT_EQ(GetPixel(d.bitmap(), x, y), expected) << x << "," << y;
    }
  }
}

TEST_F(Clipping, SourceRectangleReachingPastTheSourceBitmap) {
  MemoryBitmap s(4, 4, 32), d(8, 8, 32);
  FillPattern(s.bitmap());
  FillAll(d.bitmap(), 0xABCDEF);
  ASSERT_TRUE(BitBlt(d.dc(), 1, 1, 6, 6, s.dc(), 2, 2, SRCCOPY));
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // From (2, 2) the 4 x 4 source has only 2 x 2 pixels left, though 6 x 6 are asked for. They
      // land on (1, 1) to (2, 2), so destination (1, 1) gets Pattern(2, 2).
      const bool copied = x >= 1 && x < 3 && y >= 1 && y < 3;
      ASSERT_EQ(GetPixel(d.bitmap(), x, y), copied ? Pattern(x + 1, y + 1) : 0xABCDEFu);
    }
  }
}

// The vcl paints a control through the form surface moved to the control's
// origin and clipped to its rectangle.
TEST_F(Clipping, ControlOnASurfaceThroughViewportOriginAndClip) {
  HBITMAP surface = CreateBitmap(50, 40, 1, 32, nullptr);
  HDC dc = gdi::CreateSurfaceDC(surface);
  ASSERT_TRUE(SetViewportOrgEx(dc, 10, 5, nullptr));
  EXPECT_EQ(IntersectClipRect(dc, 0, 0, 20, 15), SIMPLEREGION);
  RECT box;
  ASSERT_EQ(GetClipBox(dc, &box), SIMPLEREGION);  // control coordinates
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.right, 20);
  EXPECT_EQ(box.bottom, 15);

  ASSERT_TRUE(PatBlt(dc, -5, -5, 100, 100, WHITENESS));
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 50; ++x) {
      // The 20 x 15 clip at origin (10, 5) covers surface columns 10 to 29 and rows 5 to 19, while
      // the PatBlt above reaches past it on all sides.
      const bool inside = x >= 10 && x < 30 && y >= 5 && y < 20;
      ASSERT_EQ(GetPixel(surface, x, y), inside ? 0xFFFFFFu : 0u) << x << "," << y;
    }
  }
  // A further rectangle (the update region) intersects.
  EXPECT_EQ(IntersectClipRect(dc, 5, 6, 40, 40), SIMPLEREGION);
  // The clip 0 to 20 by 0 to 15 cut with 5 to 40 by 6 to 40 leaves 5 to 20 by 6 to 15.
  ASSERT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 5);
  EXPECT_EQ(box.top, 6);
  EXPECT_EQ(box.right, 20);
  EXPECT_EQ(box.bottom, 15);
  // Disjoint: nothing is left.
  EXPECT_EQ(IntersectClipRect(dc, 100, 100, 120, 120), NULLREGION);
  EXPECT_EQ(GetClipBox(dc, &box), NULLREGION);
  // Drawing under an empty clip still succeeds but must change nothing: surface pixel (15, 10),
  // logical (5, 5), stays white.
  ASSERT_TRUE(PatBlt(dc, 0, 0, 20, 15, BLACKNESS));
  EXPECT_EQ(GetPixel(surface, 15, 10), 0xFFFFFFu);
  // Removing the clip leaves the surface bounds, in logical coordinates.
  EXPECT_EQ(SelectClipRgn(dc, nullptr), SIMPLEREGION);
  ASSERT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  // The surface spans 0 to 50 by 0 to 40; less the origin (10, 5), that is -10 to 40 by -5 to 35.
  EXPECT_EQ(box.left, -10);
  EXPECT_EQ(box.top, -5);
  EXPECT_EQ(box.right, 40);
  EXPECT_EQ(box.bottom, 35);
  DeleteDC(dc);
  DeleteObject(surface);
}

TEST_F(Clipping, ControlReachingPastTheSurfaceEdge) {
  HBITMAP surface = CreateBitmap(50, 40, 1, 32, nullptr);
  HDC dc = gdi::CreateSurfaceDC(surface);
  SetViewportOrgEx(dc, 40, 30, nullptr);
  IntersectClipRect(dc, 0, 0, 20, 15);
  RECT box;
  ASSERT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.top, 0);
  // The surface ends 50 - 40 = 10 columns and 40 - 30 = 10 rows after the origin, so the box is
  // smaller than the 20 x 15 clip that was set.
  EXPECT_EQ(box.right, 10);
  EXPECT_EQ(box.bottom, 10);
  DeleteDC(dc);
  DeleteObject(surface);
}

// A 103 x 70 control shows a 100 x 100 picture centred at (1, -15).
TEST_F(Clipping, CentredPictureLargerThanItsControl) {
  HBITMAP surface = CreateBitmap(120, 90, 1, 32, nullptr);
  FillAll(surface, 0x0000FF);
  HDC dc = gdi::CreateSurfaceDC(surface);
  SetViewportOrgEx(dc, 7, 9, nullptr);
  IntersectClipRect(dc, 0, 0, 103, 70);
  MemoryBitmap image(100, 100, 32);
  FillPattern(image.bitmap());
  ASSERT_TRUE(BitBlt(dc, (103 - 100) / 2, (70 - 100) / 2, 100, 100, image.dc(), 0, 0, SRCCOPY));
  for (int y = 0; y < 90; ++y) {
    for (int x = 0; x < 120; ++x) {
      const int cx = x - 7, cy = y - 9;  // control coordinates
      // The picture covers control columns 1 to 100, so columns 0, 101 and 102 keep the fill. It
      // spans rows -15 to 84, so all 70 control rows are drawn, starting with picture row 15.
      const bool drawn = cx >= 1 && cx < 101 && cy >= 0 && cy < 70;
      ASSERT_EQ(GetPixel(surface, x, y), drawn ? Pattern(cx - 1, cy + 15) : 0x0000FFu)
          << x << "," << y;
    }
  }
  DeleteDC(dc);
  DeleteObject(surface);
}

TEST_F(Clipping, SourceOriginAppliesButNotTheSourceClip) {
  // The GIF control grabs the background from the canvas DC at its clip rectangle.
  HBITMAP surface = CreateBitmap(50, 40, 1, 32, nullptr);
  FillPattern(surface);
  HDC dc = gdi::CreateSurfaceDC(surface);
  SetViewportOrgEx(dc, 10, 5, nullptr);
  IntersectClipRect(dc, 2, 2, 4, 4);
  MemoryBitmap back(20, 15, 32);
  // Here the clipped DC is the source. Its origin counts, so back's (0, 0) comes from surface (10,
  // 5), but its 2 x 2 clip must not: all 20 x 15 pixels are copied.
  ASSERT_TRUE(BitBlt(back.dc(), 0, 0, 20, 15, dc, 0, 0, SRCCOPY));
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(GetPixel(back.bitmap(), x, y), Pattern(x + 10, y + 5));
  DeleteDC(dc);
  DeleteObject(surface);
}

TEST_F(Clipping, MemoryDcClipAndOriginToo) {
  MemoryBitmap s(8, 8, 1), d(8, 8, 1);
  FillAll(s.bitmap(), 1);
  SetViewportOrgEx(d.dc(), 3, 3, nullptr);
  IntersectClipRect(d.dc(), -1, -1, 2, 2);  // device (2, 2) .. (5, 5)
  // Logical (-3, -3) plus the origin (3, 3) is device (0, 0), so the blit spans the whole bitmap
  // and only the clip limits it to 3 x 3 pixels.
  ASSERT_TRUE(BitBlt(d.dc(), -3, -3, 8, 8, s.dc(), 0, 0, SRCCOPY));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      ASSERT_EQ(GetPixel(d.bitmap(), x, y), (x >= 2 && x < 5 && y >= 2 && y < 5) ? 1u : 0u);
}

// Within one bitmap, copying in the wrong direction would read pixels already overwritten. The
// moves go right, left, down, up, diagonally, and left past the edge, at both pixel depths.
TEST_F(Clipping, OverlappingBlitWithinOneBitmap) {
  std::mt19937 rng(3);
  for (int bpp : {32, 1}) {
    MemoryBitmap m(40, 12, bpp);
    struct Move {
      int x, y, sx, sy;
    };
    for (Move mv : {Move{1, 0, 0, 0}, Move{0, 0, 3, 0}, Move{0, 1, 0, 0}, Move{0, 0, 0, 2},
                    Move{5, 3, 2, 1}, Move{-3, 0, 0, 0}}) {
      FillRandom(m.bitmap(), rng);
      Image expected = Snapshot(m.bitmap());
      // The expected result is built from this untouched copy, so overlap cannot affect it.
      const Image before = expected;
      ReferenceBitBlt(expected, {}, mv.x, mv.y, 33, 9, before, {}, mv.sx, mv.sy, SRCCOPY);
      ASSERT_TRUE(BitBlt(m.dc(), mv.x, mv.y, 33, 9, m.dc(), mv.sx, mv.sy, SRCCOPY));
      ASSERT_EQ(FirstDifference(expected, Snapshot(m.bitmap())), "") << bpp << " " << mv.x;
    }
  }
}

// Random positions, origins and clip rectangles, every format pair.
TEST_F(Clipping, RandomAgainstTheReference) {
  // The fixed seed repeats the same sequence of rounds on each run with the same library, so the
  // round number in a failure message leads back to its case.
  std::mt19937 rng(5);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 400; ++round) {
    const int dBpp = uniform(0, 1) ? 32 : 1, sBpp = uniform(0, 1) ? 32 : 1;
    MemoryBitmap d(uniform(1, 70), uniform(1, 9), dBpp), s(uniform(1, 70), uniform(1, 9), sBpp);
    FillRandom(d.bitmap(), rng);
    FillRandom(s.bitmap(), rng);
    // These describe the two DCs to ReferenceBitBlt. Each origin, colour and clip put on a real DC
    // must be recorded here too, or the two results are not comparable.
    DcState ds, ss;
    ds.originX = uniform(-20, 20);
    ds.originY = uniform(-3, 3);
    ss.originX = uniform(-20, 20);
    ss.originY = uniform(-3, 3);
    ds.text = RGB(0x80, 0x80, 0x80);
    ds.bk = RGB(0x12, 0x34, 0x56);
    // When GDI copies colour to mono, source pixels equal to the source DC's background colour
    // become 1 and the others 0, so this colour affects the outcome.
    ss.bk = uniform(0, 1) ? RGB(0xFF, 0, 0xFF) : RGB(0xFF, 0xFF, 0xFF);
    SetViewportOrgEx(d.dc(), ds.originX, ds.originY, nullptr);
    SetViewportOrgEx(s.dc(), ss.originX, ss.originY, nullptr);
    SetTextColor(d.dc(), ds.text);
    SetBkColor(d.dc(), ds.bk);
    SetBkColor(s.dc(), ss.bk);
    if (uniform(0, 1)) {
      const int l = uniform(-30, 60), t = uniform(-5, 8);
      const int r = l + uniform(0, 60), b = t + uniform(0, 10);
      IntersectClipRect(d.dc(), l, t, r, b);
      ds.clipped = true;
      // IntersectClipRect takes logical coordinates, while the reference state holds device ones:
      // l = 10 with an origin of -20 is stored as -10.
      ds.clipLeft = l + ds.originX;
      ds.clipTop = t + ds.originY;
      ds.clipRight = std::max(r + ds.originX, ds.clipLeft);
      ds.clipBottom = std::max(b + ds.originY, ds.clipTop);
    }
    const DWORD rops[] = {SRCCOPY, SRCAND, SRCINVERT, DSTANDNOTSRC, BLACKNESS, WHITENESS};
    const DWORD rop = rops[uniform(0, 5)];
    // Sizes may be 0 and rectangles may lie wholly outside either bitmap; BitBlt must still report
    // success and match the reference.
    const int x = uniform(-40, 60), y = uniform(-8, 8), w = uniform(0, 80), h = uniform(0, 10);
    const int sx = uniform(-40, 60), sy = uniform(-8, 8);
    Image expected = Snapshot(d.bitmap());
    ReferenceBitBlt(expected, ds, x, y, w, h, Snapshot(s.bitmap()), ss, sx, sy, rop);
    ASSERT_TRUE(BitBlt(d.dc(), x, y, w, h, s.dc(), sx, sy, rop));
    ASSERT_EQ(FirstDifference(expected, Snapshot(d.bitmap())), "") << "round " << round;
  }
}

}  // namespace
}  // namespace gditest
