// gdi::AreaIs: a rectangle of a DC's bitmap read for one colour, in each
// storage format, cut to the bitmap, without changing the bitmap.
#include "tests/gdi/support.h"

namespace gditest {
namespace {

class AreaIs : public GdiTest {};

struct Case {
  int x, y, w, h;
  COLORREF colour;
  bool want;
};

// One pixel at (37, 5) differs from the fill; the rectangles meet it, pass
// it by a pixel on each side (bits in one byte of a mono row, words of a
// colour one), or lie partly or wholly outside the bitmap.
void Check(HDC dc, COLORREF fill, COLORREF other) {
  for (const Case c : {Case{0, 0, 70, 9, fill, false}, Case{37, 5, 1, 1, fill, false},
                       Case{37, 5, 1, 1, other, true}, Case{33, 0, 4, 9, fill, true},
                       Case{38, 0, 32, 9, fill, true}, Case{0, 6, 70, 3, fill, true},
                       Case{-10, -10, 47, 15, fill, true}, Case{36, 4, 100, 100, fill, false},
                       Case{70, 0, 5, 5, other, true}, Case{0, 0, 0, 9, other, true}}) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    EXPECT_EQ(gdi::AreaIs(dc, c.x, c.y, c.w, c.h, c.colour), c.want);
  }
}

TEST_F(AreaIs, ReadsEachFormatInPlace) {
  {
    SCOPED_TRACE("colour");
    MemoryBitmap b(70, 9, 32);
    SetPixel(b.bitmap(), 37, 5, 0x123456);
    Check(b.dc(), RGB(0, 0, 0), RGB(0x12, 0x34, 0x56));
  }
  {
    SCOPED_TRACE("mono");
    MemoryBitmap b(70, 9, 1);
    FillAll(b.bitmap(), 1);
    SetPixel(b.bitmap(), 37, 5, 0);
    Check(b.dc(), RGB(255, 255, 255), RGB(0, 0, 0));
    // A mono bitmap holds no other colour.
    EXPECT_FALSE(gdi::AreaIs(b.dc(), 0, 0, 1, 1, RGB(128, 128, 128)));
  }
  {
    SCOPED_TRACE("indexed");
    // Indices 0 and 2 are both black: either counts.
    BITMAPINFO info{};
    info.bmiHeader = {40, 70, -9, 1, 8, BI_RGB, 0, 0, 0, 3, 0};
    info.bmiColors[1] = {0x56, 0x34, 0x12, 0};
    std::vector<std::uint8_t> bits(72 * 9, 0);
    for (std::size_t i = 0; i < bits.size(); i += 3) bits[i] = 2;
    bits[5 * 72 + 37] = 1;
    HBITMAP b = CreateDIBitmap(0, &info.bmiHeader, CBM_INIT, bits.data(), &info, DIB_RGB_COLORS);
    ASSERT_TRUE(gdi::HoldsIndices(b));
    HDC dc = CreateCompatibleDC(0);
    HBITMAP old = SelectObject(dc, b);
    const std::uint64_t version = gdi::GetBitmapState(b).version;
    Check(dc, RGB(0, 0, 0), RGB(0x12, 0x34, 0x56));
    EXPECT_TRUE(gdi::HoldsIndices(b));
    EXPECT_EQ(gdi::GetBitmapState(b).version, version);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(b);
  }
  // No bitmap of its own: nothing to read.
  HDC empty = CreateCompatibleDC(0);
  EXPECT_FALSE(gdi::AreaIs(empty, 0, 0, 1, 1, RGB(0, 0, 0)));
  DeleteDC(empty);
  EXPECT_FALSE(gdi::AreaIs(0, 0, 0, 1, 1, RGB(0, 0, 0)));
}

}  // namespace
}  // namespace gditest
