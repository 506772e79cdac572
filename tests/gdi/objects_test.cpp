// Handles, DCs, bitmaps and selection: the object rules of the platform.
#include <algorithm>
#include <cstdlib>
#include <random>
#include <type_traits>
#include <utility>
#include <vector>

#include "support.h"

namespace gditest {
namespace {

// The handle kinds are distinct types, so a DC passed where a bitmap belongs, or a bitmap where a
// palette belongs, fails to compile instead of failing at run time.
static_assert(!std::is_convertible_v<HDC, HBITMAP>);
static_assert(!std::is_convertible_v<HBITMAP, HPALETTE>);
static_assert(!std::is_convertible_v<HPALETTE, HDC>);

using Objects = GdiTest;

TEST_F(Objects, MemoryDcStartsWithTheStockMonoBitmapAndDefaults) {
  HDC dc = CreateCompatibleDC(0);
  ASSERT_TRUE(dc);
  EXPECT_EQ(GetTextColor(dc), 0u);
  EXPECT_EQ(GetBkColor(dc), 0x00FFFFFFu);
  EXPECT_EQ(GetStretchBltMode(dc), BLACKONWHITE);
  // The origin starts at 5, 5 so that the zeros checked below can only have been written by the
  // call.
  POINT origin{5, 5};
  EXPECT_TRUE(GetViewportOrgEx(dc, &origin));
  EXPECT_EQ(origin.x, 0);
  EXPECT_EQ(origin.y, 0);

  const HBITMAP stock = gdi::CurrentBitmap(dc);
  ASSERT_TRUE(stock);
  const gdi::BitmapView view = gdi::ViewBitmap(stock);
  EXPECT_EQ(view.width, 1);
  EXPECT_EQ(view.height, 1);
  EXPECT_EQ(view.bitsPerPixel, 1);
  EXPECT_TRUE(gdi::CurrentPalette(dc));

  // The clip box of a memory DC covers its selected bitmap. With the 1 x 1 stock bitmap that is 0,
  // 0 to 1, 1, the right and bottom edges being exclusive.
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.right, 1);
  EXPECT_EQ(box.bottom, 1);

  // Stock objects are not counted.
  EXPECT_EQ(gdi::LiveObjects(), (gdi::ObjectCounts{1, 0, 0, 0}));
  // Every memory DC shares the one stock bitmap and palette.
  HDC other = CreateCompatibleDC(dc);
  EXPECT_EQ(gdi::CurrentBitmap(other), stock);
  EXPECT_EQ(gdi::CurrentPalette(other), gdi::CurrentPalette(dc));
  EXPECT_TRUE(DeleteDC(other));
  EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(Objects, CompatibleBitmapOfAFreshMemoryDcIsMonochrome) {
  // The platform's well-known pitfall, kept.
  HDC dc = CreateCompatibleDC(0);
  // The new bitmap takes its depth from the bitmap selected in the DC, not from the screen. A
  // fresh memory DC holds the 1-bit stock bitmap, so the result is 1-bit; once a 32-bit bitmap is
  // selected, the same call gives 32 bits.
  HBITMAP mono = CreateCompatibleBitmap(dc, 10, 10);
  EXPECT_EQ(gdi::ViewBitmap(mono).bitsPerPixel, 1);

  HBITMAP colour = CreateBitmap(4, 4, 1, 32, nullptr);
  HBITMAP old = SelectObject(dc, colour);
  HBITMAP compatible = CreateCompatibleBitmap(dc, 10, 10);
  EXPECT_EQ(gdi::ViewBitmap(compatible).bitsPerPixel, 32);
  // The old bitmap must go back first, because DeleteObject refuses a bitmap that is still
  // selected.
  SelectObject(dc, old);
  for (HBITMAP b : {mono, colour, compatible}) EXPECT_TRUE(DeleteObject(b));
  EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(Objects, BitmapsCompatibleWithScreenAndSurfaceDcsAreColour) {
  HDC screen = GetDC(0);
  ASSERT_TRUE(screen);
  EXPECT_EQ(gdi::LiveObjects().screenDcs, 1);
  HBITMAP a = CreateCompatibleBitmap(screen, 7, 3);
  EXPECT_EQ(gdi::ViewBitmap(a).bitsPerPixel, 32);
  EXPECT_EQ(gdi::ViewBitmap(a).width, 7);
  EXPECT_EQ(gdi::ViewBitmap(a).height, 3);
  // Seven pixels of 4 bytes make a row of 28 bytes, with no padding.
  EXPECT_EQ(gdi::ViewBitmap(a).stride, 28u);
  EXPECT_EQ(GetPixel(a, 6, 2), 0u);  // black: the reader's image buffer relies on it

  HDC surface = gdi::CreateSurfaceDC(a);
  ASSERT_TRUE(surface);
  HBITMAP b = CreateCompatibleBitmap(surface, 5, 5);
  EXPECT_EQ(gdi::ViewBitmap(b).bitsPerPixel, 32);
  // A memory DC made from a window DC still starts monochrome.
  HDC memory = CreateCompatibleDC(surface);
  // CreateCompatibleDC does not carry over the depth of the surface: the memory DC has the 1-bit
  // stock bitmap selected, and that decides the format here.
  HBITMAP c = CreateCompatibleBitmap(memory, 5, 5);
  EXPECT_EQ(gdi::ViewBitmap(c).bitsPerPixel, 1);

  EXPECT_TRUE(DeleteDC(memory));
  EXPECT_TRUE(DeleteDC(surface));
  EXPECT_EQ(ReleaseDC(0, screen), 1);
  // Bitmap a can be deleted only now that the surface DC drawing into it has ended; b and c were
  // never selected.
  for (HBITMAP bm : {a, b, c}) EXPECT_TRUE(DeleteObject(bm));
}

// One zero side is enough to get the 1 x 1 mono bitmap, even from CreateBitmap with 32 bits asked
// for. The result is an ordinary counted object that the caller must delete, while a negative side
// gives a null handle and leaves nothing to free.
TEST_F(Objects, ZeroSizeGivesOneByOneMonoAndNegativeFails) {
  HDC screen = GetDC(0);
  struct Case {
    int w, h;
  };
  for (Case c : {Case{0, 5}, Case{5, 0}, Case{0, 0}}) {
    // Both bitmaps are created before the loop body first runs, and each pass deletes one of them.
    for (HBITMAP b :
         {CreateCompatibleBitmap(screen, c.w, c.h), CreateBitmap(c.w, c.h, 1, 32, nullptr)}) {
      const gdi::BitmapView v = gdi::ViewBitmap(b);
      EXPECT_EQ(v.width, 1);
      EXPECT_EQ(v.height, 1);
      EXPECT_EQ(v.bitsPerPixel, 1);
      EXPECT_TRUE(DeleteObject(b));
    }
  }
  EXPECT_FALSE(CreateCompatibleBitmap(screen, -1, 5));
  EXPECT_FALSE(CreateCompatibleBitmap(screen, 5, -1));
  EXPECT_FALSE(CreateBitmap(-1, 1, 1, 1, nullptr));
  EXPECT_FALSE(CreateBitmap(1, 1, 2, 1, nullptr));  // planes must be 1
  EXPECT_FALSE(CreateBitmap(1, 1, 1, 8, nullptr));  // only 1 and 32 bits
  EXPECT_FALSE(CreateCompatibleBitmap(0, 5, 5));    // needs a DC
  ReleaseDC(0, screen);
}

TEST_F(Objects, CreateBitmapTakesRowsInItsOwnFormat) {
  // Mono rows are padded to 32 bits; colour pixels keep their top byte 0.
  const std::uint8_t mono[2][4] = {{0xA5, 0x80, 0, 0}, {0x01, 0x7F, 0, 0}};
  // Nine pixels need two bytes, padded to four, with the leftmost pixel in the highest bit. Row 0
  // starts with 0xA5 = 10100101, so x = 0 is 1 and x = 1 is 0; x = 8 is the top bit of 0x80, so 1.
  // In row 1, x = 7 is the lowest bit of 0x01, and x = 8 the top bit of 0x7F, so 0. The other
  // seven bits of 0x7F lie beyond the width.
  HBITMAP m = CreateBitmap(9, 2, 1, 1, mono);
  EXPECT_EQ(GetPixel(m, 0, 0), 1u);
  EXPECT_EQ(GetPixel(m, 1, 0), 0u);
  EXPECT_EQ(GetPixel(m, 8, 0), 1u);
  EXPECT_EQ(GetPixel(m, 7, 1), 1u);
  EXPECT_EQ(GetPixel(m, 8, 1), 0u);
  // The three top bytes differ (0xFF, 0x00, 0x7F) and read back as 0, so 0xFF123456 becomes
  // 0x123456.
  const std::uint32_t colour[3] = {0xFF123456, 0x00ABCDEF, 0x7F000001};
  HBITMAP c = CreateBitmap(3, 1, 1, 32, colour);
  EXPECT_EQ(GetPixel(c, 0, 0), 0x123456u);
  EXPECT_EQ(GetPixel(c, 1, 0), 0xABCDEFu);
  EXPECT_EQ(GetPixel(c, 2, 0), 0x000001u);
  // Without bits: zero-filled.
  HBITMAP z = CreateBitmap(3, 3, 1, 32, nullptr);
  EXPECT_EQ(GetPixel(z, 2, 2), 0u);
  for (HBITMAP b : {m, c, z}) DeleteObject(b);
}

TEST_F(Objects, ABitmapInAReusedBlockStartsBlackToo) {
  // Large enough for the block cache, which hands the freed block out again.
  HDC screen = GetDC(0);
  // The first round leaves the block white before freeing it. If the second round gets the same
  // block without clearing, the checks meet 0xFFFFFF instead of 0.
  for (int round = 0; round < 2; ++round) {
    HBITMAP b = CreateCompatibleBitmap(screen, 300, 300);
    ASSERT_TRUE(b);
    // Steps of 7 and 5 sample 43 x 60 = 2580 of the 90000 pixels, spread over the whole block,
    // which keeps the test quick.
    for (int y = 0; y < 300; y += 7)
      for (int x = 0; x < 300; x += 5) ASSERT_EQ(GetPixel(b, x, y), 0u) << round;
    FillAll(b, 0xFFFFFF);
    DeleteObject(b);
  }
  ReleaseDC(0, screen);
}

// New zero-filled bitmaps share zero pages until something draws into them;
// each way of drawing gives the bitmap its own pixels and leaves the others
// black, and the memory bound counts the same bytes throughout.
TEST_F(Objects, DrawingIntoANewBitmapLeavesOtherNewBitmapsBlack) {
  HDC screen = GetDC(0);
  // Reads through GetDIBits, so the check does not go through ViewBitmap as GetPixel does. The
  // negative height asks for rows from the top down.
  const auto blackByDibits = [&](HBITMAP b) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 16, -16, 1, 32, BI_RGB};
    // The buffer starts as ones, so a call that reports success without writing cannot pass for
    // black.
    std::vector<std::uint32_t> px(16 * 16, 1);
    if (GetDIBits(screen, b, 0, 16, px.data(), &info, DIB_RGB_COLORS) != 16) return false;
    return std::all_of(px.begin(), px.end(), [](std::uint32_t p) { return p == 0; });
  };
  // The source is non-black everywhere, so each drawing below must leave pixel (5, 5) non-zero.
  MemoryBitmap source(16, 16, 32);
  FillAll(source.bitmap(), 0x123456);
  MemoryBitmap mask(16, 16, 1);  // black: opaque everywhere
  // The lambdas capture nothing and so convert to plain function pointers. They share one
  // signature (destination, source, mask), with unused DCs left unnamed.
  const std::vector<std::pair<const char*, void (*)(HDC, HDC, HDC)>> drawings = {
      {"PatBlt", [](HDC d, HDC, HDC) { PatBlt(d, 0, 0, 16, 16, WHITENESS); }},
      {"BitBlt", [](HDC d, HDC s, HDC) { BitBlt(d, 0, 0, 16, 16, s, 0, 0, SRCCOPY); }},
      {"StretchBlt",
       [](HDC d, HDC s, HDC) { StretchBlt(d, 0, 0, 16, 16, s, 0, 0, 8, 8, SRCCOPY); }},
      {"MaskedXorBlt",
       [](HDC d, HDC s, HDC m) { gdi::MaskedXorBlt(d, 0, 0, 16, 16, m, 0, 0, s, 0, 0); }},
  };
  // Each drawing is checked against two neighbours: one bitmap made before it and one made after.
  // A write into shared zero pages would show in both.
  for (const auto& [name, draw] : drawings) {
    HBITMAP drawn = CreateCompatibleBitmap(screen, 16, 16);
    HBITMAP other = CreateCompatibleBitmap(screen, 16, 16);
    ASSERT_TRUE(drawn && other);
    // Taken once both bitmaps exist and before the DC does. By the comparison below the DC is gone
    // again, so a difference could come only from the drawing changing how the bytes of a bitmap
    // are counted.
    const std::size_t live = gdi::LiveMemory();
    HDC dc = CreateCompatibleDC(0);
    HBITMAP old = SelectObject(dc, drawn);
    draw(dc, source.dc(), mask.dc());
    SelectObject(dc, old);
    DeleteDC(dc);
    EXPECT_NE(GetPixel(drawn, 5, 5), 0u) << name;
    EXPECT_EQ(gdi::LiveMemory(), live) << name;
    EXPECT_TRUE(blackByDibits(other)) << name;
    HBITMAP later = CreateBitmap(16, 16, 1, 32, nullptr);
    EXPECT_TRUE(blackByDibits(later)) << name;
    DeleteObject(later);
    DeleteObject(other);
    DeleteObject(drawn);
  }
  // Two further ways to write: straight into the memory of a view, and through a surface DC, which
  // needs no selection.
  HBITMAP viewed = CreateBitmap(16, 16, 1, 32, nullptr);
  SetPixel(viewed, 3, 3, 0xFFFFFF);  // through a view
  HBITMAP surface = CreateBitmap(16, 16, 1, 32, nullptr);
  HDC surfaceDc = gdi::CreateSurfaceDC(surface);
  // Covers x and y from 0 to 3, so pixel (3, 3) checked below is the last corner painted.
  PatBlt(surfaceDc, 0, 0, 4, 4, WHITENESS);
  // The surface DC has to end before the surface can be deleted at the end of the test.
  ReleaseDC(0, surfaceDc);
  // Made after both writes, so it would show white pixels if either had reached the shared zero
  // pages.
  HBITMAP other = CreateBitmap(16, 16, 1, 32, nullptr);
  EXPECT_EQ(GetPixel(viewed, 3, 3), 0xFFFFFFu);
  EXPECT_EQ(GetPixel(surface, 3, 3), 0xFFFFFFu);
  EXPECT_TRUE(blackByDibits(other));
  for (HBITMAP b : {viewed, surface, other}) DeleteObject(b);
  ReleaseDC(0, screen);
}

// Each return value is the handle that was current just before: stock, a, b, then b again. Callers
// depend on this to put the old object back, since selecting it is what frees their own bitmap for
// deletion.
TEST_F(Objects, SelectObjectReturnsThePreviousObject) {
  HDC dc = CreateCompatibleDC(0);
  const HBITMAP stock = gdi::CurrentBitmap(dc);
  HBITMAP a = CreateBitmap(2, 2, 1, 32, nullptr);
  HBITMAP b = CreateBitmap(2, 2, 1, 1, nullptr);
  EXPECT_EQ(SelectObject(dc, a), stock);
  EXPECT_EQ(gdi::CurrentBitmap(dc), a);
  EXPECT_EQ(SelectObject(dc, b), a);
  EXPECT_EQ(SelectObject(dc, b), b);  // already selected: itself
  EXPECT_EQ(SelectObject(dc, stock), b);
  EXPECT_EQ(gdi::CurrentBitmap(dc), stock);
  // A null handle fails and leaves the selection as it was; it does not mean "select nothing".
  EXPECT_FALSE(SelectObject(dc, HBITMAP()));
  EXPECT_EQ(gdi::CurrentBitmap(dc), stock);
  // Selecting the stock bitmap again took b out of the DC, and selecting b took out a, so both can
  // be deleted.
  DeleteObject(a);
  DeleteObject(b);
  DeleteDC(dc);
}

TEST_F(Objects, ABitmapGoesIntoOneDcAtATime) {
  HDC one = CreateCompatibleDC(0);
  HDC two = CreateCompatibleDC(0);
  HBITMAP b = CreateBitmap(2, 2, 1, 32, nullptr);
  HBITMAP old1 = SelectObject(one, b);
  EXPECT_TRUE(old1);
  EXPECT_FALSE(SelectObject(two, b));  // fails and changes nothing
  EXPECT_NE(gdi::CurrentBitmap(two), b);
  // Putting the old bitmap back in the first DC releases b, and only then does the second DC
  // accept it.
  SelectObject(one, old1);
  HBITMAP old2 = SelectObject(two, b);  // free again
  EXPECT_TRUE(old2);
  SelectObject(two, old2);
  DeleteObject(b);
  DeleteDC(one);
  DeleteDC(two);
}

TEST_F(Objects, DeletingASelectedBitmapFails) {
  HDC dc = CreateCompatibleDC(0);
  HBITMAP b = CreateBitmap(2, 2, 1, 32, nullptr);
  HBITMAP old = SelectObject(dc, b);
  EXPECT_FALSE(DeleteObject(b));
  // Non-null bits show that the refused delete did not free the pixels either.
  EXPECT_TRUE(gdi::ViewBitmap(b).bits);  // still alive
  // Getting b back proves that the failed delete left it selected.
  EXPECT_EQ(SelectObject(dc, old), b);
  EXPECT_TRUE(DeleteObject(b));
  EXPECT_FALSE(DeleteObject(b));  // stale
  EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(Objects, DeleteDcUnselectsItsBitmapWhichStaysAlive) {
  HDC dc = CreateCompatibleDC(0);
  HBITMAP b = CreateBitmap(2, 2, 1, 1, nullptr);
  // The returned handle may be dropped here, because DeleteDC ends the selection itself.
  SelectObject(dc, b);
  EXPECT_TRUE(DeleteDC(dc));
  // The bitmap is still counted: DeleteDC ends the selection, not the ownership, and the caller
  // must still delete it.
  EXPECT_EQ(gdi::LiveObjects().bitmaps, 1);
  HDC other = CreateCompatibleDC(0);
  HBITMAP old = SelectObject(other, b);  // selectable again
  EXPECT_TRUE(old);
  SelectObject(other, old);
  EXPECT_TRUE(DeleteDC(other));
  EXPECT_TRUE(DeleteObject(b));
}

TEST_F(Objects, DeletingTheStockBitmapIsAHarmlessNoOp) {
  HDC dc = CreateCompatibleDC(0);
  const HBITMAP stock = gdi::CurrentBitmap(dc);
  // The call reports success yet frees nothing, so code that deletes whatever SelectObject
  // returned cannot damage the stock bitmap other DCs share.
  EXPECT_TRUE(DeleteObject(stock));
  EXPECT_EQ(gdi::ViewBitmap(stock).width, 1);
  HDC other = CreateCompatibleDC(0);
  EXPECT_EQ(gdi::CurrentBitmap(other), stock);
  DeleteDC(other);
  DeleteDC(dc);
}

TEST_F(Objects, HandlesAreNeverReusedAndStaleOnesFail) {
  HDC dc = CreateCompatibleDC(0);
  HBITMAP b = CreateBitmap(1, 1, 1, 32, nullptr);
  const HDC staleDc = dc;
  const HBITMAP staleBitmap = b;
  DeleteDC(dc);
  DeleteObject(b);
  // The new objects are made directly after the deletions and match the old ones in kind and size,
  // the moment when a recycled value would be most likely to appear.
  HDC dc2 = CreateCompatibleDC(0);
  HBITMAP b2 = CreateBitmap(1, 1, 1, 32, nullptr);
  EXPECT_NE(dc2.value, staleDc.value);
  EXPECT_NE(b2.value, staleBitmap.value);
  EXPECT_NE(dc2.value, b2.value);  // one counter for all kinds

  // Each call reports a stale handle through its own failure value: false or a null handle,
  // CLR_INVALID for colours, 0 for the stretch mode and RGN_ERROR for clipping.
  EXPECT_FALSE(DeleteDC(staleDc));
  EXPECT_FALSE(DeleteObject(staleBitmap));
  EXPECT_FALSE(SelectObject(staleDc, b2));
  EXPECT_FALSE(SelectObject(dc2, staleBitmap));
  EXPECT_EQ(SetTextColor(staleDc, 1), CLR_INVALID);
  EXPECT_EQ(GetBkColor(staleDc), CLR_INVALID);
  EXPECT_EQ(SetStretchBltMode(staleDc, COLORONCOLOR), 0);
  EXPECT_FALSE(SetViewportOrgEx(staleDc, 1, 1, nullptr));
  EXPECT_EQ(IntersectClipRect(staleDc, 0, 0, 1, 1), RGN_ERROR);
  RECT r;
  EXPECT_EQ(GetClipBox(staleDc, &r), RGN_ERROR);
  EXPECT_FALSE(PatBlt(staleDc, 0, 0, 1, 1, BLACKNESS));
  // A live destination does not help when the source is stale.
  EXPECT_FALSE(BitBlt(dc2, 0, 0, 1, 1, staleDc, 0, 0, SRCCOPY));
  EXPECT_FALSE(StretchBlt(staleDc, 0, 0, 2, 2, dc2, 0, 0, 1, 1, SRCCOPY));
  EXPECT_FALSE(gdi::ViewBitmap(staleBitmap).bits);
  EXPECT_FALSE(gdi::CurrentBitmap(staleDc));
  // A null DC is accepted by CreateCompatibleDC, but a stale one is not treated as null.
  EXPECT_FALSE(CreateCompatibleDC(staleDc));
  EXPECT_FALSE(CreateCompatibleBitmap(staleDc, 1, 1));
  EXPECT_FALSE(gdi::CreateSurfaceDC(staleBitmap));
  DeleteDC(dc2);
  DeleteObject(b2);
}

// Many objects made and deleted in a scrambled order, the tables growing
// and closing up behind each deletion: every live handle still finds its
// own object, every deleted one none.
TEST_F(Objects, HandlesFindTheirObjectsThroughManyAddsAndDeletes) {
  // The fixed seed makes each run repeat the same sequence of adds and deletes.
  std::mt19937 rng(11);
  std::vector<std::pair<HBITMAP, int>> live;
  std::vector<HBITMAP> gone;
  for (int round = 0; round < 4000; ++round) {
    // About two rounds in three add, so some 2670 creations against 1330 deletions leave the table
    // growing while it is being closed up.
    if (live.empty() || rng() % 3 != 0) {
      // The width, 1 to 50, serves as a tag for recognising the object later. It is never 0,
      // because 0 is what a lookup without an object gives.
      const int width = static_cast<int>(1 + rng() % 50);
      live.emplace_back(CreateBitmap(width, 1, 1, 1, nullptr), width);
      ASSERT_TRUE(live.back().first);
    } else {
      const std::size_t k = rng() % live.size();
      ASSERT_TRUE(DeleteObject(live[k].first));
      gone.push_back(live[k].first);
      // The last entry fills the gap, so removal needs no shifting and also scrambles the order of
      // later deletions.
      live[k] = live.back();
      live.pop_back();
    }
  }
  for (const auto& [bitmap, width] : live) ASSERT_EQ(gdi::GetBitmapState(bitmap).width, width);
  // Deleted handles are checked at the end, after many later additions, so a value handed out
  // again would show here as a non-zero width.
  for (HBITMAP bitmap : gone) ASSERT_EQ(gdi::GetBitmapState(bitmap).width, 0);
  EXPECT_EQ(gdi::LiveObjects().bitmaps, static_cast<long>(live.size()));
  for (const auto& entry : live) DeleteObject(entry.first);
}

TEST_F(Objects, ScreenDcHasNoPixels) {
  HDC screen = GetDC(0);
  MemoryBitmap m(4, 4, 32);
  FillAll(m.bitmap(), 0x123456);
  // The screen DC is tried both as destination and as source. The pixel check that follows shows
  // that the failed calls into m wrote nothing.
  EXPECT_FALSE(BitBlt(screen, 0, 0, 4, 4, m.dc(), 0, 0, SRCCOPY));
  EXPECT_FALSE(BitBlt(m.dc(), 0, 0, 4, 4, screen, 0, 0, SRCCOPY));
  EXPECT_FALSE(PatBlt(screen, 0, 0, 4, 4, WHITENESS));
  EXPECT_FALSE(StretchBlt(m.dc(), 0, 0, 4, 4, screen, 0, 0, 2, 2, SRCCOPY));
  EXPECT_EQ(GetPixel(m.bitmap(), 3, 3), 0x123456u);
  EXPECT_FALSE(gdi::CurrentBitmap(screen));
  EXPECT_FALSE(SelectObject(screen, m.bitmap()));
  RECT box;
  // With no pixels there is nothing to clip to, so the region is empty rather than an error.
  EXPECT_EQ(GetClipBox(screen, &box), NULLREGION);
  // Attributes work as on any DC.
  EXPECT_EQ(SetTextColor(screen, RGB(1, 2, 3)), 0u);
  EXPECT_EQ(GetTextColor(screen), RGB(1, 2, 3));
  EXPECT_FALSE(DeleteDC(screen));  // ended by ReleaseDC only
  // The refused DeleteDC left the DC alive and counted, so it still has to be released.
  EXPECT_EQ(gdi::LiveObjects().screenDcs, 1);
  EXPECT_EQ(ReleaseDC(0, screen), 1);
  // The first release ended the handle, so the second finds no DC and returns 0.
  EXPECT_EQ(ReleaseDC(0, screen), 0);
  EXPECT_FALSE(GetDC(HWND(std::uintptr_t{42})));  // window DCs come from the vcl layer
}

TEST_F(Objects, ScreenDcsAreCountedEachTime) {
  HDC a = GetDC(0);
  HDC b = GetDC(0);
  // Each GetDC(0) makes a DC of its own instead of sharing one, so each needs its own ReleaseDC.
  EXPECT_NE(a, b);
  // The counts stand in the order DCs, screen DCs, bitmaps, palettes.
  EXPECT_EQ(gdi::LiveObjects(), (gdi::ObjectCounts{0, 2, 0, 0}));
  ReleaseDC(0, a);
  ReleaseDC(0, b);
}

TEST_F(Objects, SurfaceDcDrawsIntoItsSurfaceWithoutSelectingIt) {
  HBITMAP mono = CreateBitmap(4, 4, 1, 1, nullptr);
  EXPECT_FALSE(gdi::CreateSurfaceDC(mono));  // surfaces are 32-bit
  HBITMAP surface = CreateBitmap(8, 8, 1, 32, nullptr);
  HDC a = gdi::CreateSurfaceDC(surface);
  HDC b = gdi::CreateSurfaceDC(surface);  // several at once, as in a paint
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  EXPECT_EQ(gdi::CurrentBitmap(a), surface);
  // Surface DCs count as ordinary DCs, not as screen DCs. The two bitmaps are mono and surface.
  EXPECT_EQ(gdi::LiveObjects(), (gdi::ObjectCounts{2, 0, 2, 0}));
  // Paints x and y from 1 to 2, so (1, 1) turns white and (3, 3) stays black.
  EXPECT_TRUE(PatBlt(a, 1, 1, 2, 2, WHITENESS));
  EXPECT_EQ(GetPixel(surface, 1, 1), 0xFFFFFFu);
  EXPECT_EQ(GetPixel(surface, 3, 3), 0u);
  EXPECT_FALSE(SelectObject(a, mono));  // a window DC selects no bitmap
  HDC memory = CreateCompatibleDC(a);
  EXPECT_FALSE(SelectObject(memory, surface));  // in use by the surface DCs
  EXPECT_FALSE(DeleteObject(surface));          // must outlive its DCs
  EXPECT_TRUE(DeleteDC(a));
  EXPECT_EQ(ReleaseDC(0, b), 1);  // a window DC may be released too
  // Succeeds only because both surface DCs have ended, one by DeleteDC and one by ReleaseDC.
  EXPECT_TRUE(DeleteObject(surface));
  EXPECT_TRUE(DeleteDC(memory));
  EXPECT_TRUE(DeleteObject(mono));
}

TEST_F(Objects, AttributeSettersReturnThePreviousValue) {
  HDC dc = CreateCompatibleDC(0);
  EXPECT_EQ(SetTextColor(dc, RGB(10, 20, 30)), 0u);
  EXPECT_EQ(SetTextColor(dc, RGB(1, 1, 1)), RGB(10, 20, 30));
  EXPECT_EQ(SetBkColor(dc, RGB(9, 8, 7)), 0x00FFFFFFu);
  EXPECT_EQ(GetBkColor(dc), RGB(9, 8, 7));
  EXPECT_EQ(SetStretchBltMode(dc, COLORONCOLOR), BLACKONWHITE);
  EXPECT_EQ(SetStretchBltMode(dc, 99), 0);  // invalid: nothing changes
  // The return value shows that the rejected mode 99 left COLORONCOLOR in place.
  EXPECT_EQ(SetStretchBltMode(dc, WHITEONBLACK), COLORONCOLOR);
  POINT previous{};
  EXPECT_TRUE(SetViewportOrgEx(dc, -3, 4, &previous));
  // Overwrites what the first call stored, so the values checked are the origin set by that call.
  // Negative origins are kept as given.
  EXPECT_TRUE(SetViewportOrgEx(dc, 1, 2, &previous));
  EXPECT_EQ(previous.x, -3);
  EXPECT_EQ(previous.y, 4);
  DeleteDC(dc);
}

TEST_F(Objects, CountsReturnToZero) {
  {
    // The inner scope makes the destructors run before the counts are read for zero. Each
    // MemoryBitmap owns one DC and one bitmap, which with the screen DC and the palette gives 2,
    // 1, 2, 1.
    MemoryBitmap a(3, 3, 32), b(3, 3, 1);
    HDC screen = GetDC(0);
    LOGPALETTE lp{};
    lp.palNumEntries = 1;
    HPALETTE p = CreatePalette(&lp);
    EXPECT_EQ(gdi::LiveObjects(), (gdi::ObjectCounts{2, 1, 2, 1}));
    EXPECT_GT(gdi::LiveMemory(), 0u);
    DeleteObject(p);
    ReleaseDC(0, screen);
  }
  EXPECT_EQ(gdi::LiveObjects(), gdi::ObjectCounts{});
  EXPECT_EQ(gdi::LiveMemory(), 0u);
}

// A static made before the layer's first object (an application scope, a
// cached picture) is destroyed after the layer's own statics at exit, and may
// still free and make objects then.
TEST(ObjectsAtExit, AStaticMadeFirstStillFreesAndMakesObjects) {
  // The test does without the fixture, whose SetUp calls into the layer and would do so before the
  // static Holder exists.
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: no tables yet
  EXPECT_EXIT(
      {
        struct Holder {
          // The handles start out null, so constructing the Holder touches nothing in the layer.
          // Statics are destroyed in reverse order of construction, so a Holder completed first is
          // destroyed last.
          HDC dc{};
          HBITMAP bitmap{};
          HBITMAP old{};
          // Runs inside std::exit. The old bitmap goes back first, then the DC and the bitmap are
          // deleted, and last a new bitmap is made to show that creation still works too.
          ~Holder() {
            SelectObject(dc, old);
            DeleteDC(dc);
            DeleteObject(bitmap);
            const HBITMAP again = CreateBitmap(2, 2, 1, 32, nullptr);
            // Calling std::exit again during exit is undefined, so a failure leaves through
            // std::_Exit with a code other than the expected 0.
            if (gdi::ViewBitmap(again).width != 2) std::_Exit(3);
            DeleteObject(again);
          }
        };
        static Holder holder;
        holder.dc = CreateCompatibleDC(0);
        holder.bitmap = CreateBitmap(4, 4, 1, 32, nullptr);
        holder.old = SelectObject(holder.dc, holder.bitmap);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace gditest
