// TBitmap: the handles it owns and gives up, its size and format, its
// canvas, and the memory bound.
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/memory_budget.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/sysutils.h"
#include "tests/vcl/vcl_fixture.h"

namespace vcl_tests {
namespace {

using testing_support::PixelAt;
using Bitmap = VclTest;

// The zeroed LOGPALETTE already has room for one entry, so a count of 1 needs no larger
// allocation. The caller owns the returned handle until it passes it to a bitmap or deletes it.
HPALETTE NewPalette() {
  LOGPALETTE log{};
  log.palVersion = 0x300;
  log.palNumEntries = 1;
  return CreatePalette(&log);
}

TEST_F(Bitmap, HandleIsOwnedUntilReleased) {
  const gdi::ObjectCounts before = gdi::LiveObjects();
  HBITMAP released = 0;
  {
    vcl::TBitmap bitmap;
    EXPECT_FALSE(bitmap.Handle());
    bitmap.SetSize(8, 4);
    HBITMAP first = bitmap.Handle();
    ASSERT_TRUE(first);
    EXPECT_EQ(gdi::ViewBitmap(first).bitsPerPixel, 32);

    // SetHandle takes ownership of the new bitmap and drops the old one. Size and Monochrome then
    // follow the handle: 3 by 5 at one bit per pixel. A view without bits is how the test sees
    // that a handle is dead.
    bitmap.SetHandle(CreateBitmap(3, 5, 1, 1, nullptr));
    EXPECT_FALSE(gdi::ViewBitmap(first).bits) << "the replaced handle was not freed";
    EXPECT_EQ(bitmap.Width(), 3);
    EXPECT_EQ(bitmap.Height(), 5);
    EXPECT_TRUE(bitmap.Monochrome());

    released = bitmap.ReleaseHandle();
    EXPECT_FALSE(bitmap.Handle());
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Height(), 0);
  }
  // Given up, it outlives the TBitmap and is the caller's to delete.
  EXPECT_EQ(gdi::LiveObjects().bitmaps, before.bitmaps + 1);
  // A successful delete shows the handle was still live after the TBitmap's destructor ran, and it
  // leaves nothing behind for later counts.
  EXPECT_TRUE(DeleteObject(released));
}

TEST_F(Bitmap, PaletteIsOwnedUntilReleased) {
  const long before = gdi::LiveObjects().palettes;
  HPALETTE released = 0;
  {
    vcl::TBitmap bitmap;
    HPALETTE first = NewPalette();
    bitmap.SetPalette(first);
    EXPECT_EQ(bitmap.Palette(), first);
    // Setting the palette already held must not free it as a replaced one, or the bitmap would be
    // left with a dead handle. The count stays at one.
    bitmap.SetPalette(first);
    EXPECT_EQ(gdi::LiveObjects().palettes, before + 1);
    bitmap.SetPalette(NewPalette());
    EXPECT_EQ(gdi::LiveObjects().palettes, before + 1) << "the replaced palette was not freed";
    released = bitmap.ReleasePalette();
    EXPECT_FALSE(bitmap.Palette());
    // This one stays with the bitmap, so the destructor has to free it. Only the released palette
    // is left in the count after the block.
    bitmap.SetPalette(NewPalette());
  }
  EXPECT_EQ(gdi::LiveObjects().palettes, before + 1);
  EXPECT_TRUE(DeleteObject(released));
}

// A palette given as entries is made at the first ask, once, with those
// entries; one never asked for is never made.
TEST_F(Bitmap, PaletteOfEntriesIsMadeWhenAskedFor) {
  const long before = gdi::LiveObjects().palettes;
  const auto entries = std::make_shared<const std::vector<PALETTEENTRY>>(
      std::vector<PALETTEENTRY>{{1, 2, 3, 0}, {4, 5, 6, 0}});
  HPALETTE released = 0;
  {
    vcl::TBitmap bitmap, unasked;
    bitmap.SetPalette(NewPalette());
    bitmap.SetPaletteEntries(entries);
    unasked.SetPaletteEntries(entries);
    EXPECT_EQ(gdi::LiveObjects().palettes, before) << "the one held before was not freed";
    HPALETTE made = bitmap.Palette();
    ASSERT_TRUE(made);
    EXPECT_EQ(bitmap.Palette(), made);
    // One slot more than the palette has, so a result of 2 shows the real entry count and not the
    // size asked for.
    PALETTEENTRY e[3];
    ASSERT_EQ(GetPaletteEntries(made, 0, 3, e), 2u);
    EXPECT_EQ(e[1].peGreen, 5);
    EXPECT_EQ(gdi::LiveObjects().palettes, before + 1);
    released = bitmap.ReleasePalette();
    EXPECT_EQ(released, made);
    EXPECT_FALSE(bitmap.Palette());
    bitmap.SetPaletteEntries(entries);
    // The entries set just before have not been made into a palette yet. Setting a null palette
    // must drop them too, or the next Palette() call would build one from them.
    bitmap.SetPalette(0);
    EXPECT_FALSE(bitmap.Palette()) << "a palette set replaces the entries";
  }
  EXPECT_EQ(gdi::LiveObjects().palettes, before + 1);
  EXPECT_TRUE(DeleteObject(released));
}

// One change to a shared bitmap and the state expected after it. The steps build on each other, so
// their order matters: "then height" expects 10 by 5 because the step before set the width to 10.
struct SizeStep {
  const char* what;
  void (*apply)(vcl::TBitmap&);
  int width, height;
  bool monochrome;
  int bitsPerPixel;  // 0: no handle
};

TEST_F(Bitmap, WidthHeightAndMonochromeMakeANewBitmapEachTime) {
  const SizeStep steps[] = {
      {"width alone", [](vcl::TBitmap& b) { b.SetWidth(10); }, 10, 0, false, 0},
      {"then height", [](vcl::TBitmap& b) { b.SetHeight(5); }, 10, 5, false, 32},
      {"monochrome", [](vcl::TBitmap& b) { b.SetMonochrome(true); }, 10, 5, true, 1},
      {"narrower", [](vcl::TBitmap& b) { b.SetWidth(7); }, 7, 5, true, 1},
      {"colour again", [](vcl::TBitmap& b) { b.SetMonochrome(false); }, 7, 5, false, 32},
      {"same width", [](vcl::TBitmap& b) { b.SetWidth(7); }, 7, 5, false, 32},
      {"no height", [](vcl::TBitmap& b) { b.SetHeight(0); }, 7, 0, false, 0},
      {"monochrome while empty", [](vcl::TBitmap& b) { b.SetMonochrome(true); }, 7, 0, true, 0},
      {"height again", [](vcl::TBitmap& b) { b.SetHeight(2); }, 7, 2, true, 1},
  };
  const long before = gdi::LiveObjects().bitmaps;
  vcl::TBitmap bitmap;
  HBITMAP previous = 0;
  for (const SizeStep& step : steps) {
    SCOPED_TRACE(step.what);
    step.apply(bitmap);
    EXPECT_EQ(bitmap.Width(), step.width);
    EXPECT_EQ(bitmap.Height(), step.height);
    // With either dimension zero there is no handle, and the view of a null handle reports 0 bits
    // per pixel, which matches the table's 0.
    gdi::BitmapView view = gdi::ViewBitmap(bitmap.Handle());
    EXPECT_EQ(view.bitsPerPixel, step.bitsPerPixel);
    if (step.bitsPerPixel != 0) {
      EXPECT_EQ(view.width, step.width);
      EXPECT_EQ(view.height, step.height);
    }
    EXPECT_EQ(bitmap.Monochrome(), step.monochrome);
    // At most one bitmap is live at a time, so a replaced one must be gone by the end of its step.
    EXPECT_EQ(gdi::LiveObjects().bitmaps, before + (step.bitsPerPixel != 0 ? 1 : 0));
    // Skipped when the step kept the same handle or when the step before left none.
    if (previous && previous != bitmap.Handle()) {
      EXPECT_FALSE(gdi::ViewBitmap(previous).bits) << "old bitmap kept alive";
    }
    previous = bitmap.Handle();
  }
}

TEST_F(Bitmap, CanvasHoldsTheBitmapAndLetsGoBeforeTheHandleChanges) {
  const gdi::ObjectCounts before = gdi::LiveObjects();
  vcl::TBitmap bitmap;
  bitmap.SetSize(4, 3);
  // Asking for the canvas handle creates the DC and selects the bitmap into it.
  HDC dc = bitmap.Canvas()->Handle();
  EXPECT_EQ(gdi::CurrentBitmap(dc), bitmap.Handle());
  EXPECT_EQ(BoxOf(bitmap.Canvas()->ClipRect()), (Box{0, 0, 4, 3}));
  vcl::FillSolidRect(dc, {0, 0, 4, 3}, RGB(0x12, 0x34, 0x56));
  // RGB() puts red in the low byte while PixelAt returns 0x00RRGGBB, so the same colour reads back
  // as 0x123456. Pixel (3, 2) is the last one of the 4 by 3 area.
  EXPECT_EQ(PixelAt(bitmap.Handle(), 3, 2), 0x123456u);

  bitmap.SetWidth(6);  // the old bitmap could not be deleted while selected
  EXPECT_FALSE(bitmap.Canvas()->HandleAllocated());
  EXPECT_EQ(gdi::LiveObjects().dcs, before.dcs);
  EXPECT_EQ(gdi::LiveObjects().bitmaps, before.bitmaps + 1);
  // The canvas makes a fresh DC on demand, and it must hold the new bitmap, not the one it let go.
  EXPECT_EQ(gdi::CurrentBitmap(bitmap.Canvas()->Handle()), bitmap.Handle());

  // A handle given up while the canvas holds it is free to delete.
  HBITMAP released = bitmap.ReleaseHandle();
  EXPECT_FALSE(bitmap.Canvas()->HandleAllocated());
  EXPECT_TRUE(DeleteObject(released));

  bitmap.SetHandle(CreateBitmap(2, 2, 1, 32, nullptr));
  // Called only for its effect: the canvas now holds the 2 by 2 bitmap, so the next SetHandle has
  // to release it before freeing it.
  bitmap.Canvas()->Handle();
  bitmap.SetHandle(CreateBitmap(5, 5, 1, 1, nullptr));
  EXPECT_FALSE(bitmap.Canvas()->HandleAllocated());
  EXPECT_EQ(gdi::LiveObjects().bitmaps, before.bitmaps + 1);
}

// Lowers the memory bound for a test and puts it back.
class MemoryLimit {
 public:
  // The bound is total live memory, so the headroom is added to what is already in use and the
  // test doesn't depend on what the fixture holds.
  explicit MemoryLimit(std::size_t headroom)
      : previous_(gdi::SetMemoryLimitForTesting(gdi::LiveMemory() + headroom)) {}
  ~MemoryLimit() { gdi::SetMemoryLimitForTesting(previous_); }

 private:
  std::size_t previous_;
};

TEST_F(Bitmap, BitmapOverTheMemoryBoundRaisesOutOfMemory) {
  const gdi::ObjectCounts before = gdi::LiveObjects();
  vcl::TBitmap bitmap;
  {
    // Room for exactly one 64 by 64 bitmap at 4 bytes a pixel, 16384 bytes. One more row needs
    // 16640 and goes over.
    MemoryLimit limit(64 * 64 * 4);
    bitmap.SetSize(64, 64);
    EXPECT_THROW(bitmap.SetSize(64, 65), vcl::EOutOfMemory);
    // A failed resize leaves the bitmap empty instead of at its old size, and the object counts
    // return to where they started.
    EXPECT_FALSE(bitmap.Handle());
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Height(), 0);
    EXPECT_EQ(gdi::LiveObjects(), before);
  }
  // With the bound restored, the same size succeeds on the same object, so the failure did not
  // leave it unusable.
  bitmap.SetSize(64, 65);
  EXPECT_TRUE(bitmap.Handle());
}

}  // namespace
}  // namespace vcl_tests
