// Palettes: created, selected and realised; never change a pixel.
#include <cstring>
#include <vector>

#include "support.h"

namespace gditest {
namespace {

using Palettes = GdiTest;

// Checks the life of a palette handle: creation, selection into one or more DCs, deletion, and
// realising without touching pixels. The tests build palettes with MakePalette, whose entry i is
// (i, 2i, 3i) cut to bytes, so an expected colour follows from its index. DeleteObject refuses a
// palette while a DC still has it selected, so the tests first select another one or give up the
// DC.
HPALETTE MakePalette(int count) {
  // LOGPALETTE's 8 bytes already include one entry, so this leaves 4 spare bytes and still covers
  // the whole struct when count is 0.
  std::vector<std::uint8_t> block(8 + 4 * count);
  auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = static_cast<WORD>(count);
  for (int i = 0; i < count; ++i) {
    PALETTEENTRY e{static_cast<BYTE>(i), static_cast<BYTE>(2 * i), static_cast<BYTE>(3 * i), 0};
    // The entries start after two WORDs, at byte 4. Copying bytes reaches past the one-element
    // array that the struct declares.
    std::memcpy(block.data() + 4 + 4 * i, &e, 4);
  }
  return CreatePalette(lp);
}

TEST_F(Palettes, CreateKeepsTheEntriesAndIsCounted) {
  HPALETTE p = MakePalette(40);
  ASSERT_TRUE(p);
  EXPECT_EQ(gdi::LiveObjects().palettes, 1);
  EXPECT_EQ(GetPaletteEntries(p, 0, 0, nullptr), 40u);
  PALETTEENTRY e[3];
  // Entries 38 and 39 are the last of the 40, so two of the three asked for are copied. e[1] is
  // entry 39, whose blue is 3 * 39 = 117.
  EXPECT_EQ(GetPaletteEntries(p, 38, 3, e), 2u);
  EXPECT_EQ(e[0].peRed, 38);
  EXPECT_EQ(e[0].peGreen, 76);
  EXPECT_EQ(e[1].peBlue, 117);
  EXPECT_TRUE(DeleteObject(p));
  EXPECT_FALSE(DeleteObject(p));
  EXPECT_FALSE(CreatePalette(nullptr));
  LOGPALETTE empty{};
  EXPECT_FALSE(CreatePalette(&empty));
}

// Palettes with equal entries share them: each keeps its entries whatever
// happens to the others.
TEST_F(Palettes, EqualPalettesKeepTheirEntriesWhenTheOthersGo) {
  // The first call, with a null buffer, returns the count that sizes the vector for the second.
  // The channels are flattened to ints because PALETTEENTRY has no operator==.
  const auto entriesOf = [](HPALETTE p) {
    std::vector<PALETTEENTRY> e(GetPaletteEntries(p, 0, 0, nullptr));
    GetPaletteEntries(p, 0, static_cast<UINT>(e.size()), e.data());
    std::vector<int> bytes;
    for (const PALETTEENTRY& x : e) bytes.insert(bytes.end(), {x.peRed, x.peGreen, x.peBlue});
    return bytes;
  };
  HPALETTE a = MakePalette(40), b = MakePalette(40), shorter = MakePalette(39);
  const std::vector<int> forty = entriesOf(a);
  EXPECT_TRUE(DeleteObject(a));
  HPALETTE c = MakePalette(40);
  EXPECT_EQ(entriesOf(b), forty);
  EXPECT_EQ(entriesOf(c), forty);
  EXPECT_EQ(entriesOf(shorter).size(), 39u * 3);
  for (HPALETTE p : {b, c, shorter}) EXPECT_TRUE(DeleteObject(p));
}

TEST_F(Palettes, SelectReturnsThePreviousStartingWithTheStockDefault) {
  HDC dc = CreateCompatibleDC(0);
  const HPALETTE stock = gdi::CurrentPalette(dc);
  ASSERT_TRUE(stock);
  HPALETTE a = MakePalette(2), b = MakePalette(3);
  EXPECT_EQ(SelectPalette(dc, a, FALSE), stock);
  EXPECT_EQ(SelectPalette(dc, b, TRUE), a);
  EXPECT_EQ(SelectPalette(dc, b, FALSE), b);
  EXPECT_FALSE(SelectPalette(dc, HPALETTE(), FALSE));
  // Also shows that the refused null selection above left b in place.
  EXPECT_FALSE(DeleteObject(b));  // selected
  EXPECT_TRUE(DeleteObject(a));
  EXPECT_EQ(SelectPalette(dc, stock, FALSE), b);
  EXPECT_TRUE(DeleteObject(b));
  EXPECT_TRUE(DeleteObject(stock));  // stock: harmless no-op
  EXPECT_EQ(gdi::CurrentPalette(dc), stock);
  DeleteDC(dc);
}

TEST_F(Palettes, APaletteMayBeInSeveralDcsAndDeleteDcUnselectsIt) {
  HDC one = CreateCompatibleDC(0), screen = GetDC(0);
  HPALETTE p = MakePalette(4);
  SelectPalette(one, p, FALSE);
  SelectPalette(screen, p, FALSE);
  EXPECT_FALSE(DeleteObject(p));
  // The screen DC still holds p, so deletion must fail until that DC is released too.
  DeleteDC(one);
  EXPECT_FALSE(DeleteObject(p));
  ReleaseDC(0, screen);
  EXPECT_TRUE(DeleteObject(p));
}

TEST_F(Palettes, RealizingChangesNoPixel) {
  MemoryBitmap m(2, 1, 32);
  SetPixel(m.bitmap(), 0, 0, 0x123456);
  HPALETTE p = MakePalette(256);
  HPALETTE old = SelectPalette(m.dc(), p, FALSE);
  EXPECT_EQ(RealizePalette(m.dc()), 0u);
  EXPECT_EQ(GetPixel(m.bitmap(), 0, 0), 0x123456u);
  EXPECT_EQ(RealizePalette(HDC(std::uintptr_t{123456})), GDI_ERROR);
  SelectPalette(m.dc(), old, FALSE);
  DeleteObject(p);
}

}  // namespace
}  // namespace gditest
