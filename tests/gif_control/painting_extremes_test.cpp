// Painting at the extremes: tiles laid only where the canvas shows them, and
// control bounds at the ends of the int range.
#include <gtest/gtest.h>

#include <limits>

#include "tests/gif_control/control_harness.h"

namespace gif_test {
namespace {

constexpr std::uint32_t kForm = 0x808080;
constexpr std::uint32_t kCover = 0x00FF00;  // drawn over the form behind the control's back

// A 7 x 5 picture whose colours tell the source pixel; in the transparent
// variant its top-left pixel is clear.
GifRecipe Pattern(int width, int height, bool transparent) {
  GifRecipe recipe{width, height, {}, std::nullopt, {}};
  for (int i = 0; i < 256; ++i)
    recipe.globalPalette.push_back(static_cast<std::uint32_t>(i << 16 | (255 - i) << 8 | 0x40));
  FrameRecipe f = SolidFrame(0, 0, width, height, 0);
  for (int i = 0; i < width * height; ++i) f.pixels[i] = static_cast<std::uint8_t>(i + 1);
  if (transparent) {
    f.pixels[0] = 0;
    f.transparentIndex = 0;
  }
  recipe.frames.push_back(f);
  return recipe;
}

Raster Tiled(const Raster& pic, int width, int height) {
  Raster r{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = pic.at(x % pic.width, y % pic.height);
      r.px.push_back(p == kClear ? kForm : p);
    }
  }
  return r;
}

void Cover(vcl::TForm& form, const RECT& r) {
  HDC dc = gdi::CreateSurfaceDC(form.Surface());
  vcl::FillSolidRect(dc, r, RGB(0, 255, 0));
  DeleteDC(dc);
}

// Repainting a region that cuts tiles at its edges gives exactly the tiled
// picture there, and a control far larger than the form (whose tiles, all
// laid, would take minutes, or for ever) paints what the form shows of it.
TEST(PaintingExtremes, TilesAreLaidWhereTheCanvasShowsThem) {
  for (bool transparent : {false, true}) {
    SCOPED_TRACE(transparent ? "transparent" : "opaque");
    Harness h(104, 71, static_cast<vcl::TColor>(kForm));
    h.gif->SetTile(true);
    ASSERT_TRUE(h.Load(Pattern(7, 5, transparent)));
    h.Pump();
    const Raster want = Tiled(Composite(*h.gif), 103, 70);
    ASSERT_EQ(Diff(h.ControlPixels(), want), "");

    const RECT region{13, 9, 41, 30};
    Cover(*h.form, {0, 0, 104, 71});
    h.form->InvalidateRect(region, true);
    h.Pump();
    Raster part = want;
    for (int y = 0; y < 70; ++y)
      for (int x = 0; x < 103; ++x)
        if (x < region.left || x >= region.right || y < region.top || y >= region.bottom)
          part.px[static_cast<std::size_t>(y) * 103 + x] = kCover;
    EXPECT_EQ(Diff(h.ControlPixels(), part), "");
  }
  struct Big {
    int side;
    bool transparent;  // a transparent one needs a scratch of its size
  };
  for (const auto [side, transparent] :
       {Big{65535, false}, Big{std::numeric_limits<int>::max(), false}, Big{4000, true}}) {
    SCOPED_TRACE(testing::Message() << side << (transparent ? " transparent" : " opaque"));
    Harness h(104, 71, static_cast<vcl::TColor>(kForm), side, side);
    h.gif->SetTile(true);
    ASSERT_TRUE(h.Load(Pattern(transparent ? 2 : 1, 1, transparent)));
    h.Pump();
    h.gif->Repaint();
    const Raster want = Tiled(Composite(*h.gif), 104, 71);
    EXPECT_EQ(Diff(Surface(*h.form, 0, 0, 104, 71), want), "");
  }
}

// Bounds at the ends of the int range, with every display option on both
// paths: nothing overflows (the sanitizer build checks), and once the
// control is back on the form it shows its picture.
TEST(PaintingExtremes, BoundsAtTheEndsOfTheIntRange) {
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  const RECT bounds[] = {
      // left, top, width, height
      {kMax - 5, 0, 103, 70}, {0, kMax - 5, 103, 70},   {0, 0, kMin, 70},
      {0, 0, 103, kMin},      {kMin, kMin, 103, 70},    {0, 0, kMax, kMax},
      {-5, -5, kMax, kMax},   {kMin, kMin, kMax, kMax},
  };
  enum Option { kNone, kCenter, kTile, kStretch };
  for (bool transparent : {false, true}) {
    for (Option option : {kNone, kCenter, kTile, kStretch}) {
      for (const RECT& b : bounds) {
        SCOPED_TRACE(testing::Message()
                     << (transparent ? "transparent" : "opaque") << " option " << option
                     << " bounds " << b.left << " " << b.top << " " << b.right << " " << b.bottom);
        Harness h(104, 71, static_cast<vcl::TColor>(kForm));
        h.gif->SetCenter(option == kCenter);
        h.gif->SetTile(option == kTile);
        h.gif->SetStretch(option == kStretch);
        ASSERT_TRUE(h.Load(Pattern(30, 20, transparent)));
        h.Pump();
        h.gif->SetBounds(b.left, b.top, b.right, b.bottom);
        h.Pump();
        h.gif->Repaint();
        h.gif->Invalidate();
        h.Pump();
        h.gif->SetBounds(0, 0, 30, 20);
        h.Pump();
        const Raster pic = Composite(*h.gif);
        EXPECT_EQ(Diff(h.ControlPixels(), Tiled(pic, 30, 20)), "");
      }
    }
  }
}

}  // namespace
}  // namespace gif_test
