// The 2 GiB live-memory bound of the 32-bit platform, and the kept blocks.
#include <sys/mman.h>
#include <sys/resource.h>

#include <climits>
#include <utility>
#include <vector>

#include "platform/gdi/block_cache.h"
#include "platform/gdi/fresh_pages.h"
#include "platform/gdi/memory_budget.h"
#include "support.h"

namespace gditest {
namespace {

class MemoryBound : public GdiTest {
 protected:
  void TearDown() override {
    gdi::SetMemoryLimitForTesting(gdi::kLiveMemoryLimit);
    GdiTest::TearDown();
  }
};

TEST_F(MemoryBound, TheLimitIsTwoGiB) {
  EXPECT_EQ(gdi::kLiveMemoryLimit, std::size_t{2} << 30);
}

TEST_F(MemoryBound, HugeBitmapsFailWithoutTouchingMemory) {
  HDC screen = GetDC(0);
  // 65535 x 65535 x 4 bytes is 16 GiB: refused up front.
  EXPECT_FALSE(CreateCompatibleBitmap(screen, 65535, 65535));
  EXPECT_FALSE(CreateBitmap(65535, 65535, 1, 32, nullptr));
  EXPECT_FALSE(CreateBitmap(INT_MAX, INT_MAX, 1, 32, nullptr));  // no overflow
  EXPECT_FALSE(CreateBitmap(INT_MAX, INT_MAX, 1, 1, nullptr));
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = 65535;
  h.biHeight = -65535;
  h.biPlanes = 1;
  h.biBitCount = 8;
  EXPECT_FALSE(CreateDIBitmap(screen, &h, 0, nullptr, nullptr, DIB_RGB_COLORS));
  EXPECT_EQ(gdi::LiveMemory(), 0u);
  EXPECT_EQ(gdi::LiveObjects().bitmaps, 0);
  ReleaseDC(0, screen);
}

TEST_F(MemoryBound, BitmapsReserveTheirBytesUntilDeleted) {
  HBITMAP c = CreateBitmap(10, 3, 1, 32, nullptr);
  EXPECT_EQ(gdi::LiveMemory(), 10u * 4 * 3);
  HBITMAP m = CreateBitmap(33, 2, 1, 1, nullptr);  // rows of 64 bits
  EXPECT_EQ(gdi::LiveMemory(), 120u + 8 * 2);
  DeleteObject(c);
  EXPECT_EQ(gdi::LiveMemory(), 16u);
  DeleteObject(m);
  EXPECT_EQ(gdi::LiveMemory(), 0u);
}

TEST_F(MemoryBound, ALoweredLimitRefusesTheNextBitmapAndAcceptsAfterADeletion) {
  gdi::SetMemoryLimitForTesting(1000);
  HBITMAP a = CreateBitmap(10, 10, 1, 32, nullptr);  // 400 bytes
  HBITMAP b = CreateBitmap(10, 10, 1, 32, nullptr);  // 800
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  EXPECT_FALSE(CreateBitmap(10, 10, 1, 32, nullptr));  // would be 1200
  HDC screen = GetDC(0);
  EXPECT_FALSE(CreateCompatibleBitmap(screen, 10, 10));
  EXPECT_EQ(gdi::LiveMemory(), 800u);
  EXPECT_EQ(gdi::LiveObjects().bitmaps, 2);
  EXPECT_TRUE(DeleteObject(a));
  HBITMAP c = CreateCompatibleBitmap(screen, 10, 10);
  EXPECT_TRUE(c);
  EXPECT_EQ(gdi::LiveMemory(), 800u);
  // Exactly at the bound is allowed.
  HBITMAP d = CreateBitmap(50, 1, 1, 32, nullptr);  // 200: total 1000
  EXPECT_TRUE(d);
  EXPECT_FALSE(CreateBitmap(1, 1, 1, 1, nullptr));
  for (HBITMAP x : {b, c, d}) DeleteObject(x);
  ReleaseDC(0, screen);
}

TEST_F(MemoryBound, ReservationsAreSharedWithOtherBuffers) {
  gdi::SetMemoryLimitForTesting(1000);
  EXPECT_TRUE(gdi::ReserveMemory(900));  // the vcl's buffers use the same budget
  EXPECT_FALSE(CreateBitmap(10, 10, 1, 32, nullptr));
  EXPECT_FALSE(gdi::ReserveMemory(101));
  EXPECT_TRUE(gdi::ReserveMemory(100));
  EXPECT_EQ(gdi::LiveMemory(), 1000u);
  gdi::ReleaseMemory(1000);
  EXPECT_EQ(gdi::LiveMemory(), 0u);
  EXPECT_FALSE(gdi::ReserveMemory(SIZE_MAX));  // no wrap-around
  EXPECT_EQ(gdi::SetMemoryLimitForTesting(gdi::kLiveMemoryLimit), 1000u);
}

// A reservation holds its bytes until it is released, replaced, moved from
// or destroyed; a refused one holds nothing, also what it held before.
TEST_F(MemoryBound, AReservationHoldsItsBytesWhileItLives) {
  gdi::SetMemoryLimitForTesting(1000);
  {
    gdi::TReservation a;
    EXPECT_TRUE(a.Reserve(0));
    EXPECT_TRUE(a.Reserve(600));
    EXPECT_EQ(gdi::LiveMemory(), 600u);
    EXPECT_TRUE(a.Reserve(900));  // the 600 go first
    EXPECT_EQ(gdi::LiveMemory(), 900u);
    gdi::TReservation b = std::move(a);
    EXPECT_EQ(a.Bytes(), 0u);
    EXPECT_EQ(b.Bytes(), 900u);
    EXPECT_FALSE(a.Reserve(101));
    EXPECT_EQ(gdi::LiveMemory(), 900u);
    a = std::move(b);
    EXPECT_EQ(gdi::LiveMemory(), 900u);
    EXPECT_FALSE(a.Reserve(1001));
    EXPECT_EQ(a.Bytes(), 0u);
    EXPECT_EQ(gdi::LiveMemory(), 0u);
    EXPECT_FALSE(a.Reserve(std::uint64_t{1} << 63));
    EXPECT_TRUE(a.Reserve(1000));
    EXPECT_TRUE(b.Reserve(0));
  }
  EXPECT_EQ(gdi::LiveMemory(), 0u);
}

// Freed large blocks are kept for the next load: once the slots hold blocks
// of an earlier file's size, those give way to the sizes freed now.
TEST(BlockCache, KeepsTheSizesFreedLastOverOlderOnes) {
  gdi::TrimBlockCache();
  constexpr std::size_t kOld = gdi::kPageBlocksFrom + 4096;
  constexpr std::size_t kNew = gdi::kPageBlocksFrom + 8192;
  std::vector<std::uint8_t*> old;
  for (int i = 0; i < 16; ++i) old.push_back(gdi::AllocateBlock(kOld, true));
  for (std::uint8_t* b : old) gdi::FreeBlock(b, kOld);
  for (int round = 0; round < 2; ++round) {
    std::uint8_t* b = gdi::AllocateBlock(kNew, false);
    ASSERT_NE(b, nullptr);
    // A kept block comes back as it was left; a fresh one is zero.
    if (round == 1) {
      EXPECT_EQ(b[100], 0xAB);
    }
    b[100] = 0xAB;
    gdi::FreeBlock(b, kNew);
  }
  gdi::TrimBlockCache();
}

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// The first masked picture laid on a new large composite: its pixels as on
// one already written, each fresh page under it faulted once (reading the
// destination first had mapped the zero page, then faulted again to write).
TEST_F(MemoryBound, AFreshCompositeTakesItsFirstPictureAsAWrittenOneDoes) {
  gdi::TrimBlockCache();  // no kept block: fresh pages
  constexpr int kWidth = 480, kHeight = 360, kSide = 48, kX = 16, kY = 256;
  std::mt19937 rng(3);
  MemoryBitmap mask(kSide, kSide, 1), picture(kSide, kSide, 32), written(kWidth, kHeight, 32);
  FillRandom(mask.bitmap(), rng);
  FillRandom(picture.bitmap(), rng);
  PatBlt(written.dc(), 0, 0, kWidth, kHeight, BLACKNESS);
  HDC screen = GetDC(0);
  HBITMAP fresh = CreateCompatibleBitmap(screen, kWidth, kHeight);
  ReleaseDC(0, screen);
  HDC dc = CreateCompatibleDC(0);
  HBITMAP old = SelectObject(dc, fresh);
  const long before = MinorFaults();
  EXPECT_TRUE(gdi::MaskedXorBlt(dc, kX, kY, kSide, kSide, mask.dc(), 0, 0, picture.dc(), 0, 0));
  const long faults = MinorFaults() - before;
  gdi::MaskedXorBlt(written.dc(), kX, kY, kSide, kSide, mask.dc(), 0, 0, picture.dc(), 0, 0);
  EXPECT_EQ(FirstDifference(Snapshot(written.bitmap()), Snapshot(fresh)), "");
  long pages = (kSide * kWidth * 4) / 4096 + 2;
#if defined(__SANITIZE_ADDRESS__)
  pages += pages / 8 + 2;  // the sanitizer's shadow of the rows written
#endif
  EXPECT_LE(faults, pages + 4);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(fresh);
  gdi::TrimBlockCache();
}

// Fresh pages get memory only under the boxes prepared, each once; a box
// over prepared pages changes nothing, nor does a block no longer the one
// started.
TEST(FreshPages, GivesMemoryOnlyUnderTheBoxesPrepared) {
  gdi::TrimBlockCache();
  constexpr std::size_t kPages = 100, kStride = 4096;
  bool fresh = false;
  std::uint8_t* block = gdi::AllocateBlock(kPages * 4096, true, &fresh);
  ASSERT_NE(block, nullptr);
  ASSERT_TRUE(fresh);
  const auto resident = [&] {
    std::vector<unsigned char> pages(kPages);
    EXPECT_EQ(mincore(block, kPages * 4096, pages.data()), 0);
    std::vector<int> on;
    for (std::size_t i = 0; i < kPages; ++i)
      if (pages[i] & 1) on.push_back(static_cast<int>(i));
    return on;
  };
  gdi::detail::FreshPages pages;
  pages.Start(block, kPages * 4096);
  pages.Prepare(block, kStride, 10, 13, 100, 200);  // rows 10 to 12: a page each
  EXPECT_EQ(resident(), (std::vector<int>{10, 11, 12}));
  pages.Prepare(block, kStride, 10, 13, 0, 4096);      // prepared already
  pages.Prepare(block + 4096, kStride, 50, 51, 0, 4);  // not the block started: stops
  EXPECT_EQ(resident(), (std::vector<int>{10, 11, 12}));
  EXPECT_FALSE(pages.Any());
  for (std::size_t i = 0; i < kPages * 4096; ++i) ASSERT_EQ(block[i], 0) << i;
  pages.Start(block, kPages * 4096);
  pages.Prepare(block, kStride, 0, kPages, 0, 4);  // every page: nothing left
  EXPECT_FALSE(pages.Any());
  gdi::FreeBlock(block, kPages * 4096);
  gdi::TrimBlockCache();
}

}  // namespace
}  // namespace gditest
