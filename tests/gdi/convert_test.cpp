// Format conversion inside BitBlt, both directions, with non-default text and
// background colours.
#include <utility>

#include "support.h"

namespace gditest {
namespace {

using Conversion = GdiTest;

constexpr COLORREF kText = RGB(0x12, 0x34, 0x56);  // COLORREF 0x563412, pixel 0x123456
constexpr COLORREF kBack = RGB(0xAB, 0xCD, 0xEF);  // COLORREF 0xEFCDAB, pixel 0xABCDEF

TEST_F(Conversion, ColourRefBecomesRgbPixel) {
  EXPECT_EQ(Pixel(kText), 0x123456u);
  EXPECT_EQ(Pixel(kBack), 0xABCDEFu);
}

TEST_F(Conversion, MonoIntoColourTakesTheDestinationsTextAndBackground) {
  MemoryBitmap s(4, 1, 1), d(4, 1, 32);
  const std::uint32_t bits[4] = {0, 1, 1, 0};
  for (int i = 0; i < 4; ++i) SetPixel(s.bitmap(), i, 0, bits[i]);
  // The source DC's colours play no part.
  SetTextColor(s.dc(), RGB(1, 1, 1));
  SetBkColor(s.dc(), RGB(2, 2, 2));
  SetTextColor(d.dc(), kText);
  SetBkColor(d.dc(), kBack);
  ASSERT_TRUE(BitBlt(d.dc(), 0, 0, 4, 1, s.dc(), 0, 0, SRCCOPY));
  const std::uint32_t expected[4] = {0x123456, 0xABCDEF, 0xABCDEF, 0x123456};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(GetPixel(d.bitmap(), i, 0), expected[i]) << i;
}

TEST_F(Conversion, MonoIntoColourThenTheRasterOperation) {
  struct Case {
    DWORD rop;
    std::uint32_t expected[2];  // for source bits 0 and 1 over D = 0xF0F0F0
  };
  // bit 0 -> 0x123456, bit 1 -> 0xABCDEF
  const Case cases[] = {
      {SRCAND, {0xF0F0F0 & 0x123456, 0xF0F0F0 & 0xABCDEF}},
      {SRCINVERT, {0xF0F0F0 ^ 0x123456, 0xF0F0F0 ^ 0xABCDEF}},
      {DSTANDNOTSRC, {0xF0F0F0 & ~0x123456u & 0xFFFFFF, 0xF0F0F0 & ~0xABCDEFu & 0xFFFFFF}},
  };
  for (const Case& c : cases) {
    MemoryBitmap s(2, 1, 1), d(2, 1, 32);
    SetPixel(s.bitmap(), 1, 0, 1);
    FillAll(d.bitmap(), 0xF0F0F0);
    SetTextColor(d.dc(), kText);
    SetBkColor(d.dc(), kBack);
    ASSERT_TRUE(BitBlt(d.dc(), 0, 0, 2, 1, s.dc(), 0, 0, c.rop));
    EXPECT_EQ(GetPixel(d.bitmap(), 0, 0), c.expected[0]) << std::hex << c.rop;
    EXPECT_EQ(GetPixel(d.bitmap(), 1, 0), c.expected[1]) << std::hex << c.rop;
  }
}

TEST_F(Conversion, ColourIntoMonoIsOneWhereTheSourceBackgroundIs) {
  MemoryBitmap s(4, 1, 32), d(4, 1, 1);
  const std::uint32_t colours[4] = {0x123456, 0xFFFFFF, 0x123456, 0x000000};
  for (int i = 0; i < 4; ++i) SetPixel(s.bitmap(), i, 0, colours[i]);
  // Default source background white: white -> 1.
  ASSERT_TRUE(BitBlt(d.dc(), 0, 0, 4, 1, s.dc(), 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(d.bitmap(), 0, 0), 0u);
  EXPECT_EQ(GetPixel(d.bitmap(), 1, 0), 1u);
  EXPECT_EQ(GetPixel(d.bitmap(), 2, 0), 0u);
  EXPECT_EQ(GetPixel(d.bitmap(), 3, 0), 0u);
  // The source DC's background decides, not the destination's.
  SetBkColor(s.dc(), kText);
  SetBkColor(d.dc(), RGB(0, 0, 0));
  SetTextColor(d.dc(), RGB(0xFF, 0xFF, 0xFF));
  ASSERT_TRUE(BitBlt(d.dc(), 0, 0, 4, 1, s.dc(), 0, 0, SRCCOPY));
  const std::uint32_t expected[4] = {1, 0, 1, 0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(GetPixel(d.bitmap(), i, 0), expected[i]) << i;
}

TEST_F(Conversion, ColourIntoMonoThenTheRasterOperation) {
  // A black-and-white colour mask ANDed into a mono mask: white keeps.
  MemoryBitmap s(4, 1, 32), d(4, 1, 1);
  SetPixel(s.bitmap(), 0, 0, 0xFFFFFF);
  SetPixel(s.bitmap(), 2, 0, 0xFFFFFF);
  SetPixel(d.bitmap(), 0, 0, 1);
  SetPixel(d.bitmap(), 1, 0, 1);
  ASSERT_TRUE(BitBlt(d.dc(), 0, 0, 4, 1, s.dc(), 0, 0, SRCAND));
  const std::uint32_t expected[4] = {1, 0, 0, 0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(GetPixel(d.bitmap(), i, 0), expected[i]) << i;
}

TEST_F(Conversion, SameFormatsCopyBitsAsTheyAre) {
  MemoryBitmap cs(2, 1, 32), cd(2, 1, 32), ms(2, 1, 1), md(2, 1, 1);
  SetPixel(cs.bitmap(), 0, 0, 0x123456);
  SetPixel(cs.bitmap(), 1, 0, 0xFFFFFF);
  SetPixel(ms.bitmap(), 1, 0, 1);
  for (HDC dc : {cs.dc(), cd.dc(), ms.dc(), md.dc()}) {
    SetTextColor(dc, kText);
    SetBkColor(dc, kBack);
  }
  ASSERT_TRUE(BitBlt(cd.dc(), 0, 0, 2, 1, cs.dc(), 0, 0, SRCCOPY));
  ASSERT_TRUE(BitBlt(md.dc(), 0, 0, 2, 1, ms.dc(), 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(cd.bitmap(), 0, 0), 0x123456u);
  EXPECT_EQ(GetPixel(cd.bitmap(), 1, 0), 0xFFFFFFu);
  EXPECT_EQ(GetPixel(md.bitmap(), 0, 0), 0u);
  EXPECT_EQ(GetPixel(md.bitmap(), 1, 0), 1u);
}

TEST_F(Conversion, MaskClearsTheFrameWhereWhite) {
  // The frame reader's BitBlt(frame, mask, 0x220326): white in the mask -> black.
  MemoryBitmap frame(3, 1, 32), mask(3, 1, 1);
  SetPixel(frame.bitmap(), 0, 0, 0x112233);
  SetPixel(frame.bitmap(), 1, 0, 0x445566);
  SetPixel(frame.bitmap(), 2, 0, 0xFFFFFF);
  SetPixel(mask.bitmap(), 1, 0, 1);
  SetPixel(mask.bitmap(), 2, 0, 1);
  ASSERT_TRUE(BitBlt(frame.dc(), 0, 0, 3, 1, mask.dc(), 0, 0, DSTANDNOTSRC));
  EXPECT_EQ(GetPixel(frame.bitmap(), 0, 0), 0x112233u);
  EXPECT_EQ(GetPixel(frame.bitmap(), 1, 0), 0u);
  EXPECT_EQ(GetPixel(frame.bitmap(), 2, 0), 0u);
}

// Unaligned widths and odd offsets through both conversions, against the
// per-pixel reference, for every operation.
TEST_F(Conversion, UnalignedRowsBothDirections) {
  std::mt19937 rng(11);
  for (int width : {1, 5, 31, 32, 33, 65, 200}) {
    for (auto [dBpp, sBpp] : {std::pair{32, 1}, std::pair{1, 32}}) {
      MemoryBitmap d(width + 40, 2, dBpp), s(width + 40, 2, sBpp);
      DcState ds, ss;
      ds.text = kText;
      ds.bk = kBack;
      ss.bk = RGB(0x80, 0x80, 0x80);  // one of FillRandom's colours
      SetTextColor(d.dc(), ds.text);
      SetBkColor(d.dc(), ds.bk);
      SetBkColor(s.dc(), ss.bk);
      for (int dx : {0, 1, 7, 33}) {
        for (int sx : {0, 3, 31}) {
          for (DWORD rop : {SRCCOPY, SRCAND, SRCINVERT, DSTANDNOTSRC}) {
            FillRandom(d.bitmap(), rng);
            FillRandom(s.bitmap(), rng);
            Image expected = Snapshot(d.bitmap());
            ReferenceBitBlt(expected, ds, dx, 0, width, 2, Snapshot(s.bitmap()), ss, sx, 0, rop);
            ASSERT_TRUE(BitBlt(d.dc(), dx, 0, width, 2, s.dc(), sx, 0, rop));
            ASSERT_EQ(FirstDifference(expected, Snapshot(d.bitmap())), "")
                << "width " << width << " dst " << dBpp << " dx " << dx << " sx " << sx;
          }
        }
      }
    }
  }
}

// Masks are mostly runs: whole words of 0s or 1s, which the kernel may pass
// without touching the destination when the operation keeps it (black under
// SRCINVERT and DSTANDNOTSRC, white under SRCAND). Runs, lone bits and row
// ends of every length, with colours that keep and colours that do not.
TEST_F(Conversion, MonoRunsIntoColour) {
  std::mt19937 rng(5);
  const std::pair<COLORREF, COLORREF> colours[] = {
      {RGB(0, 0, 0), RGB(255, 255, 255)}, {RGB(255, 255, 255), RGB(0, 0, 0)}, {kText, kBack}};
  for (int width : {7, 8, 31, 32, 33, 48, 64, 75, 130}) {
    MemoryBitmap d(width + 40, 4, 32), s(width + 40, 4, 1);
    for (int x = 0; x < width + 40; ++x) {
      SetPixel(s.bitmap(), x, 1, 1);                          // all ones
      SetPixel(s.bitmap(), x, 2, (x / 37) % 2);               // long runs
      SetPixel(s.bitmap(), x, 3, x == 40 || x == width - 1);  // lone bits
    }
    for (auto [text, bk] : colours) {
      DcState ds;
      ds.text = text;
      ds.bk = bk;
      SetTextColor(d.dc(), text);
      SetBkColor(d.dc(), bk);
      for (int dx : {0, 5}) {
        for (int sx : {0, 3, 32}) {
          for (DWORD rop : {SRCCOPY, SRCAND, SRCINVERT, DSTANDNOTSRC}) {
            FillRandom(d.bitmap(), rng);
            Image expected = Snapshot(d.bitmap());
            ReferenceBitBlt(expected, ds, dx, 0, width, 4, Snapshot(s.bitmap()), DcState{}, sx, 0,
                            rop);
            ASSERT_TRUE(BitBlt(d.dc(), dx, 0, width, 4, s.dc(), sx, 0, rop));
            ASSERT_EQ(FirstDifference(expected, Snapshot(d.bitmap())), "")
                << "width " << width << " text " << std::hex << text << " dx " << dx << " sx " << sx
                << " rop " << rop;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace gditest
