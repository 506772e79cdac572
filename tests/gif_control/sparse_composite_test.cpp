// A picture that its frames draw into sparsely holds only the pages they
// write: a one-pixel column writes a byte in every row of a wide composite,
// which on 2 MiB pages made the whole composite resident.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include "tests/gif_control/control_harness.h"

namespace gif_test {
namespace {

// Resident 4 KiB pages of the bitmap a DC holds.
std::size_t ResidentPages(HDC dc) {
  const gdi::BitmapReadView v = gdi::ReadBitmapView(gdi::CurrentBitmap(dc));
  const std::size_t bytes = v.stride * static_cast<std::size_t>(v.height);
  const auto start = reinterpret_cast<std::uintptr_t>(v.bits) / 4096 * 4096;
  const std::size_t span = reinterpret_cast<std::uintptr_t>(v.bits) + bytes - start;
  std::vector<unsigned char> resident((span + 4095) / 4096);
  if (mincore(reinterpret_cast<void*>(start), span, resident.data()) != 0) return ~std::size_t{0};
  std::size_t pages = 0;
  for (unsigned char r : resident) pages += r & 1;
  return pages;
}

TEST(SparseComposite, AColumnMakesOnlyItsRowsPagesResident) {
  constexpr int kWidth = 20000;
  constexpr int kRows = 1000;  // an 80 MB composite, a 4 KiB page a row written
  struct Case {
    const char* name;
    int frames;
    int disposal;
  };
  for (const Case c : {Case{"one frame", 1, 0}, Case{"two, the first restored", 2, 2}}) {
    SCOPED_TRACE(c.name);
    GifRecipe r{kWidth, kRows, {0x000000, 0xFF8000}, std::nullopt, {}};
    for (int k = 0; k < c.frames; ++k) {
      FrameRecipe f = SolidFrame(kWidth / 2 + k, 0, 1, kRows, 1);
      f.disposal = c.disposal;
      r.frames.push_back(f);
    }
    Harness h;
    ASSERT_TRUE(h.Load(r));
    TGIFImage& g = *h.gif;
    for (int k = 2; k <= g.FFrameCount; ++k) {
      g.DisposeFrame(k - 1);
      g.FCurrentFrame = k;
      g.DrawCurrentFrame();
    }
    // Before anything reads it: a read maps the zero page, which counts.
    EXPECT_LE(ResidentPages(g.FImageDC), std::size_t{2} * kRows);
    EXPECT_EQ(Composite(g).at(kWidth / 2 + c.frames - 1, kRows - 1), 0xFF8000u);
  }
}

}  // namespace
}  // namespace gif_test
