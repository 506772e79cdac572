// Each raster operation on colour and mono destinations, by table.
#include "support.h"

namespace gditest {
namespace {

// Checks raster operations against hand-worked tables, a per-pixel reference and a set of edge
// rules. A RopCase carries one operation with its expected results, and the Rops tests run it on
// colour, on mono and through StretchBlt, loading the same D and S pixels before each blit. The
// RopRules tests cover missing sources, rejected codes, empty extents and the stock bitmap. The
// last two compare whole bitmaps with ReferenceBitBlt, so a stray write outside the rectangle also
// fails.
struct RopCase {
  const char* name;
  DWORD rop;
  std::uint32_t colour[4];  // expected for the colour D and S below
  std::uint32_t mono[4];    // expected for the mono D and S below
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const RopCase& c, std::ostream* os) {
  *os << c.name;
}

constexpr std::uint32_t kColourD[4] = {0x000000, 0xFFFFFF, 0x123456, 0xF0F0F0};
constexpr std::uint32_t kColourS[4] = {0xFFFFFF, 0x0F0F0F, 0x00FF00, 0xF0F0F0};
// Together with kMonoS this runs through the four D/S bit pairs, so a mono row in the table is the
// operation's full truth table.
constexpr std::uint32_t kMonoD[4] = {0, 0, 1, 1};
constexpr std::uint32_t kMonoS[4] = {0, 1, 0, 1};

// The third colour pixel shows the operations best. With D = 0x123456 and S = 0x00FF00, D & S =
// 0x003400, D ^ S = 0x12CB56 and D & ~S = 0x120056.
const RopCase kRops[] = {
    {"SRCCOPY", SRCCOPY, {0xFFFFFF, 0x0F0F0F, 0x00FF00, 0xF0F0F0}, {0, 1, 0, 1}},
    {"SRCAND", SRCAND, {0x000000, 0x0F0F0F, 0x003400, 0xF0F0F0}, {0, 0, 0, 1}},
    {"SRCINVERT", SRCINVERT, {0xFFFFFF, 0xF0F0F0, 0x12CB56, 0x000000}, {0, 1, 1, 0}},
    {"DSna", DSTANDNOTSRC, {0x000000, 0xF0F0F0, 0x120056, 0x000000}, {0, 0, 1, 0}},
    {"BLACKNESS", BLACKNESS, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {"WHITENESS", WHITENESS, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}, {1, 1, 1, 1}},
};

class Rops : public GdiTest, public ::testing::WithParamInterface<RopCase> {};

TEST_P(Rops, OnColourDestination) {
  const RopCase& c = GetParam();
  MemoryBitmap d(4, 1, 32), s(4, 1, 32);
  for (int i = 0; i < 4; ++i) {
    SetPixel(d.bitmap(), i, 0, kColourD[i]);
    SetPixel(s.bitmap(), i, 0, kColourS[i]);
  }
  EXPECT_TRUE(BitBlt(d.dc(), 0, 0, 4, 1, s.dc(), 0, 0, c.rop));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(GetPixel(d.bitmap(), i, 0), c.colour[i]) << c.name << " pixel " << i;
  }
}

TEST_P(Rops, OnMonoDestination) {
  const RopCase& c = GetParam();
  // Source and destination are both 1 bit deep, so the bits combine directly and text and
  // background colours play no part.
  MemoryBitmap d(4, 1, 1), s(4, 1, 1);
  for (int i = 0; i < 4; ++i) {
    SetPixel(d.bitmap(), i, 0, kMonoD[i]);
    SetPixel(s.bitmap(), i, 0, kMonoS[i]);
  }
  EXPECT_TRUE(BitBlt(d.dc(), 0, 0, 4, 1, s.dc(), 0, 0, c.rop));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(GetPixel(d.bitmap(), i, 0), c.mono[i]) << c.name << " pixel " << i;
  }
}

TEST_P(Rops, ThroughStretchBltAtEqualSize) {
  const RopCase& c = GetParam();
  MemoryBitmap d(4, 1, 32), s(4, 1, 32);
  for (int i = 0; i < 4; ++i) {
    SetPixel(d.bitmap(), i, 0, kColourD[i]);
    SetPixel(s.bitmap(), i, 0, kColourS[i]);
  }
  // With equal extents each destination pixel maps to one source pixel, so nothing is combined by
  // the stretch mode and the BitBlt table still holds.
  EXPECT_TRUE(StretchBlt(d.dc(), 0, 0, 4, 1, s.dc(), 0, 0, 4, 1, c.rop));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(GetPixel(d.bitmap(), i, 0), c.colour[i]) << c.name;
}

// The case name becomes part of the test name, so names in kRops must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, Rops, ::testing::ValuesIn(kRops),
                         [](const auto& info) { return std::string(info.param.name); });

using RopRules = GdiTest;

TEST_F(RopRules, BlacknessAndWhitenessIgnoreTheSource) {
  MemoryBitmap c(3, 3, 32), m(3, 3, 1);
  FillAll(c.bitmap(), 0x123456);
  // The 2 x 2 fill ends at (1, 1), so (2, 2) must keep its old colour. The source DC is null,
  // which these two operations accept.
  EXPECT_TRUE(BitBlt(c.dc(), 0, 0, 2, 2, 0, 0, 0, WHITENESS));
  EXPECT_EQ(GetPixel(c.bitmap(), 1, 1), 0x00FFFFFFu);  // top byte stays 0
  EXPECT_EQ(GetPixel(c.bitmap(), 2, 2), 0x123456u);
  EXPECT_TRUE(BitBlt(m.dc(), 1, 1, 2, 2, 0, 0, 0, WHITENESS));
  EXPECT_EQ(GetPixel(m.bitmap(), 2, 2), 1u);
  EXPECT_EQ(GetPixel(m.bitmap(), 0, 0), 0u);
  // The handle belongs to no DC made here; the call must still succeed because BLACKNESS reads no
  // source.
  EXPECT_TRUE(BitBlt(c.dc(), 0, 0, 3, 3, HDC(std::uintptr_t{999999}), 0, 0, BLACKNESS));
  EXPECT_EQ(GetPixel(c.bitmap(), 2, 2), 0u);
  EXPECT_TRUE(PatBlt(m.dc(), 0, 0, 3, 3, WHITENESS));
  EXPECT_EQ(GetPixel(m.bitmap(), 0, 0), 1u);
  EXPECT_TRUE(PatBlt(m.dc(), 0, 0, 3, 1, BLACKNESS));
  EXPECT_EQ(GetPixel(m.bitmap(), 2, 0), 0u);
  EXPECT_EQ(GetPixel(m.bitmap(), 2, 1), 1u);
}

TEST_F(RopRules, UnsupportedCodesFailWithoutDrawing) {
  MemoryBitmap d(2, 2, 32), s(2, 2, 32);
  FillAll(d.bitmap(), 0x111111);
  FillAll(s.bitmap(), 0x222222);
  // 0x00CC0021 differs from SRCCOPY (0x00CC0020) in its lowest bit, so a match on the operation
  // byte alone would wrongly accept it.
  for (DWORD rop : {DWORD{0x00F00021} /* PATCOPY */, DWORD{0x00550009} /* DSTINVERT */,
                    DWORD{0x00EE0086} /* SRCPAINT */, DWORD{0x00CC0021}, DWORD{0}}) {
    EXPECT_FALSE(BitBlt(d.dc(), 0, 0, 2, 2, s.dc(), 0, 0, rop)) << std::hex << rop;
    // The 1 x 1 source makes this a real stretch, so the code is also refused when the sizes
    // differ.
    EXPECT_FALSE(StretchBlt(d.dc(), 0, 0, 2, 2, s.dc(), 0, 0, 1, 1, rop)) << std::hex << rop;
    EXPECT_FALSE(PatBlt(d.dc(), 0, 0, 2, 2, rop)) << std::hex << rop;
  }
  // PatBlt has no source: only BLACKNESS and WHITENESS.
  EXPECT_FALSE(PatBlt(d.dc(), 0, 0, 2, 2, SRCCOPY));
  // One check at the end is enough: the destination is not refilled between calls, so a drawing by
  // an earlier one would most likely still show.
  EXPECT_EQ(GetPixel(d.bitmap(), 1, 1), 0x111111u);
}

TEST_F(RopRules, SourceRopsNeedASourceDc) {
  MemoryBitmap d(2, 2, 32);
  EXPECT_FALSE(BitBlt(d.dc(), 0, 0, 2, 2, 0, 0, 0, SRCCOPY));
  EXPECT_FALSE(StretchBlt(d.dc(), 0, 0, 2, 2, 0, 0, 0, 1, 1, SRCAND));
}

TEST_F(RopRules, EmptyExtentsDrawNothingAndSucceed) {
  MemoryBitmap d(2, 2, 32), s(2, 2, 32);
  FillAll(s.bitmap(), 0xFFFFFF);
  // Negative extents count as empty here and succeed. StretchBlt differs: it returns FALSE for a
  // negative width.
  for (auto [w, h] : {std::pair{0, 2}, std::pair{2, 0}, std::pair{-2, 2}, std::pair{2, -1}}) {
    EXPECT_TRUE(BitBlt(d.dc(), 0, 0, w, h, s.dc(), 0, 0, SRCCOPY));
    EXPECT_TRUE(PatBlt(d.dc(), 0, 0, w, h, WHITENESS));
  }
  EXPECT_EQ(GetPixel(d.bitmap(), 0, 0), 0u);
}

TEST_F(RopRules, DrawingIntoTheStockBitmapChangesNothing) {
  HDC dc = CreateCompatibleDC(0);
  const HBITMAP stock = gdi::CurrentBitmap(dc);
  // The call reports success even though the pixel of the stock bitmap stays 0.
  EXPECT_TRUE(PatBlt(dc, 0, 0, 1, 1, WHITENESS));
  EXPECT_EQ(GetPixel(stock, 0, 0), 0u);
  MemoryBitmap d(1, 1, 32);
  SetPixel(d.bitmap(), 0, 0, 0x777777);
  EXPECT_TRUE(BitBlt(d.dc(), 0, 0, 1, 1, dc, 0, 0, SRCCOPY));  // black 0 -> text colour
  EXPECT_EQ(GetPixel(d.bitmap(), 0, 0), 0u);
  DeleteDC(dc);
}

// Mono rows with unaligned widths, odd destination and source offsets, for
// every operation: the word kernels against the per-pixel reference.
TEST_F(RopRules, MonoRowsWithUnalignedWidthsAndOffsets) {
  // The fixed seed makes a failing combination come back on the next run.
  std::mt19937 rng(7);
  const DWORD rops[] = {SRCCOPY, SRCAND, SRCINVERT, DSTANDNOTSRC, BLACKNESS, WHITENESS};
  for (int width : {1, 5, 31, 33, 65}) {
    // The 70 spare pixels hold the largest offsets, 33 in the destination and 63 in the source, so
    // no blit here is cut at an edge.
    MemoryBitmap d(width + 70, 3, 1), s(width + 70, 3, 1);
    // The offsets lie on and around 32-bit boundaries. For example, dx 31 with width 5 covers bits
    // 31 to 35 and so touches two words.
    for (int dx : {0, 1, 3, 7, 31, 33}) {
      for (int sx : {0, 1, 5, 32, 63}) {
        for (DWORD rop : rops) {
          // Both bitmaps are refilled for each operation; otherwise BLACKNESS or WHITENESS would
          // leave uniform rows for the next one to work on.
          FillRandom(d.bitmap(), rng);
          FillRandom(s.bitmap(), rng);
          // Taken before the blit, because the reference has to start from the same destination
          // pixels. Source row 2 goes to destination row 1, so a mixed-up row shows too.
          Image expected = Snapshot(d.bitmap());
          ReferenceBitBlt(expected, {}, dx, 1, width, 1, Snapshot(s.bitmap()), {}, sx, 2, rop);
          ASSERT_TRUE(BitBlt(d.dc(), dx, 1, width, 1, s.dc(), sx, 2, rop));
          ASSERT_EQ(FirstDifference(expected, Snapshot(d.bitmap())), "")
              << "width " << width << " dx " << dx << " sx " << sx << " rop " << std::hex << rop;
        }
      }
    }
  }
}

TEST_F(RopRules, ColourRowsWithUnalignedWidths) {
  std::mt19937 rng(8);
  for (int width : {1, 5, 31, 33, 65}) {
    // Nine spare pixels cover the offsets used below, 3 in the destination and 5 in the source.
    MemoryBitmap d(width + 9, 2, 32), s(width + 9, 2, 32);
    for (DWORD rop : {SRCCOPY, SRCAND, SRCINVERT, DSTANDNOTSRC, BLACKNESS, WHITENESS}) {
      FillRandom(d.bitmap(), rng);
      FillRandom(s.bitmap(), rng);
      Image expected = Snapshot(d.bitmap());
      ReferenceBitBlt(expected, {}, 3, 0, width, 2, Snapshot(s.bitmap()), {}, 5, 0, rop);
      ASSERT_TRUE(BitBlt(d.dc(), 3, 0, width, 2, s.dc(), 5, 0, rop));
      ASSERT_EQ(FirstDifference(expected, Snapshot(d.bitmap())), "") << width;
    }
  }
}

}  // namespace
}  // namespace gditest
