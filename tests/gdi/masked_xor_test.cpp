// MaskedXorBlt against the two blits it stands for, on random cases: sizes
// and offsets that cut the mask and the colour source differently, clips,
// viewport origins, text and background colours, and the formats and
// overlaps that it leaves to the two calls.
#include "tests/gdi/support.h"

namespace gditest {
namespace {

class MaskedXor : public GdiTest {};

TEST_F(MaskedXor, GivesWhatTheTwoBlitsGive) {
  std::mt19937 rng(7);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 3000; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    const int dw = uniform(1, 90), dh = uniform(1, 12);
    // Mostly the common shape; now and then a mono destination or a
    // colour mask, which only the two calls handle.
    const int dBpp = uniform(0, 19) == 0 ? 1 : 32;
    const int mBpp = uniform(0, 19) == 0 ? 32 : 1;
    const int cBpp = uniform(0, 19) == 0 ? 1 : 32;
    MemoryBitmap plain(dw, dh, dBpp), fused(dw, dh, dBpp);
    MemoryBitmap mask(uniform(1, 90), uniform(1, 12), mBpp);
    MemoryBitmap colour(uniform(0, 3) == 0 ? mask.width() : uniform(1, 90),
                        uniform(0, 3) == 0 ? mask.height() : uniform(1, 12), cBpp);
    FillRandom(plain.bitmap(), rng);
    FillRandom(mask.bitmap(), rng);
    FillRandom(colour.bitmap(), rng);
    BitBlt(fused.dc(), 0, 0, dw, dh, plain.dc(), 0, 0, SRCCOPY);
    const COLORREF text = uniform(0, 3) == 0 ? static_cast<COLORREF>(uniform(0, 0xFFFFFF)) : 0;
    const COLORREF bk = uniform(0, 3) == 0 ? static_cast<COLORREF>(uniform(0, 0xFFFFFF)) : 0xFFFFFF;
    const int ox = uniform(-3, 3), oy = uniform(-3, 3);
    const int clipL = uniform(-5, dw), clipT = uniform(-5, dh);
    const int clipR = clipL + uniform(0, 60), clipB = clipT + uniform(0, 9);
    const bool clip = uniform(0, 2) == 0;
    for (HDC dc : {plain.dc(), fused.dc()}) {
      SetTextColor(dc, text);
      SetBkColor(dc, bk);
      SetViewportOrgEx(dc, ox, oy, nullptr);
      if (clip) IntersectClipRect(dc, clipL, clipT, clipR, clipB);
    }
    SetViewportOrgEx(mask.dc(), uniform(-2, 2), uniform(-2, 2), nullptr);
    const int x = uniform(-10, dw), y = uniform(-4, dh), w = uniform(-1, 95), h = uniform(-1, 14);
    const int mx = uniform(-10, 20), my = uniform(-4, 4), cx = uniform(-10, 20),
              cy = uniform(-4, 4);
    // Sometimes the destination is also a source: the copy of the rows
    // that this needs is the two calls' business.
    const bool within = uniform(0, 29) == 0;
    const HDC colourPlain = within ? plain.dc() : colour.dc();
    const HDC colourFused = within ? fused.dc() : colour.dc();
    const BOOL a = BitBlt(plain.dc(), x, y, w, h, mask.dc(), mx, my, SRCAND);
    const BOOL b = BitBlt(plain.dc(), x, y, w, h, colourPlain, cx, cy, SRCINVERT);
    EXPECT_EQ(gdi::MaskedXorBlt(fused.dc(), x, y, w, h, mask.dc(), mx, my, colourFused, cx, cy),
              a && b ? TRUE : FALSE);
    const std::string diff = FirstDifference(Snapshot(plain.bitmap()), Snapshot(fused.bitmap()));
    ASSERT_EQ(diff, "");
  }
}

TEST_F(MaskedXor, FailsAsTheBlitsFailOnABadHandle) {
  MemoryBitmap d(8, 2, 32), m(8, 2, 1), c(8, 2, 32);
  EXPECT_FALSE(gdi::MaskedXorBlt(d.dc(), 0, 0, 8, 2, HDC(), 0, 0, c.dc(), 0, 0));
  EXPECT_FALSE(gdi::MaskedXorBlt(d.dc(), 0, 0, 8, 2, m.dc(), 0, 0, HDC(), 0, 0));
  EXPECT_FALSE(gdi::MaskedXorBlt(HDC(), 0, 0, 8, 2, m.dc(), 0, 0, c.dc(), 0, 0));
  EXPECT_TRUE(gdi::MaskedXorBlt(d.dc(), 0, 0, 0, 2, m.dc(), 0, 0, c.dc(), 0, 0));
}

}  // namespace
}  // namespace gditest
