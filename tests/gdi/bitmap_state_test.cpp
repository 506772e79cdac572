// A bitmap's version moves on with every call that may change its pixels
// and never when it is only read, so that results derived from the pixels
// can be kept.
#include <functional>
#include <vector>

#include "tests/gdi/support.h"

namespace gditest {
namespace {

class BitmapState : public GdiTest {};

// Checks the reported shape of a colour and a mono bitmap, then that deleted and null handles both
// give a default BitmapState.
TEST_F(BitmapState, ShapeViewsAndNothingForAStaleHandle) {
  HBITMAP colour = CreateBitmap(7, 3, 1, 32, nullptr);
  HBITMAP mono = CreateBitmap(9, 2, 1, 1, nullptr);
  EXPECT_EQ(gdi::GetBitmapState(colour).width, 7);
  EXPECT_EQ(gdi::GetBitmapState(colour).height, 3);
  EXPECT_EQ(gdi::GetBitmapState(colour).bitsPerPixel, 32);
  EXPECT_EQ(gdi::GetBitmapState(mono).bitsPerPixel, 1);
  const gdi::BitmapReadView read = gdi::ReadBitmapView(mono);
  const gdi::BitmapView view = gdi::ViewBitmap(mono);
  // Equal pointers show that the read view looks at the same storage as the writable one and is
  // not a copy.
  EXPECT_EQ(read.bits, view.bits);
  EXPECT_EQ(read.stride, view.stride);
  EXPECT_EQ(read.width, 9);
  DeleteObject(colour);
  DeleteObject(mono);
  EXPECT_EQ(gdi::GetBitmapState(colour), gdi::BitmapState{});
  EXPECT_EQ(gdi::GetBitmapState(HBITMAP()), gdi::BitmapState{});
}

// A DC's bitmap and its state in one call: the same as the two calls, for a
// memory DC as it is made, after a selection and a drawing, and for none.
TEST_F(BitmapState, OfADcsBitmapInOneCall) {
  MemoryBitmap d(5, 4, 32);
  const HDC fresh = CreateCompatibleDC(0);
  PatBlt(d.dc(), 0, 0, 5, 4, WHITENESS);
  for (HDC dc : {d.dc(), fresh, HDC(), HDC(std::uintptr_t{0x7FFFFFF0})}) {
    const gdi::DcBitmap both = gdi::CurrentBitmapState(dc);
    EXPECT_EQ(both.bitmap, gdi::CurrentBitmap(dc));
    EXPECT_EQ(both.state, gdi::GetBitmapState(gdi::CurrentBitmap(dc)));
  }
  EXPECT_EQ(gdi::CurrentBitmapState(d.dc()).state.width, 5);
  DeleteDC(fresh);
}

// Judges every call by the version of d alone, also when d is only the source and another bitmap
// is drawn on.
TEST_F(BitmapState, EveryDrawingCallMovesItOnReadingDoesNot) {
  MemoryBitmap d(16, 8, 32), s(16, 8, 32), m(16, 8, 1);
  const auto version = [&] { return gdi::GetBitmapState(d.bitmap()).version; };
  // One row of the table: each call in calls must move d's version when changes is true and leave
  // it alone when false.
  struct Draw {
    const char* name;
    bool changes;
    std::vector<std::function<void()>> calls;
  };
  // Holds all of d at 32 bits a pixel, where rows need no padding; the negative height below asks
  // for them top first.
  std::uint32_t bits[16 * 8] = {};
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 16;
  info.bmiHeader.biHeight = -8;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  const Draw draws[] = {
      {"PatBlt", true, {[&] { PatBlt(d.dc(), 1, 1, 3, 3, WHITENESS); }}},
      {"BitBlt", true, {[&] { BitBlt(d.dc(), 0, 0, 5, 5, s.dc(), 0, 0, SRCAND); }}},
      {"BitBlt from mono", true, {[&] { BitBlt(d.dc(), 2, 0, 9, 5, m.dc(), 0, 0, SRCINVERT); }}},
      {"BitBlt within", true, {[&] { BitBlt(d.dc(), 1, 0, 5, 5, d.dc(), 0, 0, SRCCOPY); }}},
      {"StretchBlt", true, {[&] { StretchBlt(d.dc(), 0, 0, 4, 4, s.dc(), 0, 0, 16, 8, SRCCOPY); }}},
      {"StretchBlt fill", true, {[&] {
         // BLACKNESS uses no source, so the source DC and its rectangle can be zero.
         StretchBlt(d.dc(), 0, 0, 4, 4, 0, 0, 0, 0, 0, BLACKNESS);
       }}},
      {"ViewBitmap", true, {[&] { gdi::ViewBitmap(d.bitmap()); }}},
      {"as a source",
       false,
       {[&] { BitBlt(s.dc(), 0, 0, 16, 8, d.dc(), 0, 0, SRCCOPY); },
        [&] { StretchBlt(m.dc(), 0, 0, 3, 3, d.dc(), 0, 0, 16, 8, SRCCOPY); },
        [&] { GetDIBits(d.dc(), d.bitmap(), 0, 8, bits, &info, DIB_RGB_COLORS); },
        [&] { gdi::GetBitmapState(d.bitmap()); }, [&] { gdi::ReadBitmapView(d.bitmap()); }}},
  };
  for (const Draw& draw : draws) {
    for (const auto& call : draw.calls) {
      // Read afresh before each call, so that a change made by an earlier call is not counted for
      // this one.
      const std::uint64_t before = version();
      call();
      // Tests only whether the version differs, not by how much, so a call may raise it by more
      // than one.
      EXPECT_EQ(version() != before, draw.changes) << draw.name;
    }
  }
}

}  // namespace
}  // namespace gditest
