// Where the picture lands on the form: the precedence of Stretch, Tile and
// Center, centring with negative offsets, tile counts and stretching, on the
// opaque and the transparent painting paths.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "platform/gdi/memory_budget.h"
#include "tests/gif_control/control_harness.h"

namespace gif_test {
namespace {

constexpr std::uint32_t kForm = 0x808080;  // the form's colour, under the control

// A picture whose colours tell the source pixel: x mod 15 and y mod 16. In
// the transparent variant every fifth pixel along a diagonal is clear.
GifRecipe Pattern(int width, int height, bool transparent) {
  GifRecipe recipe{width, height, {}, std::nullopt, {}};
  for (int i = 0; i < 256; ++i)
    recipe.globalPalette.push_back(
        static_cast<std::uint32_t>(((i % 16) * 16) << 16 | ((i / 16) * 16) << 8 | 0x40));
  FrameRecipe f = SolidFrame(0, 0, width, height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool clear = transparent && (x + 2 * y) % 5 == 0;
      f.pixels[static_cast<std::size_t>(y) * width + x] =
          static_cast<std::uint8_t>(clear ? 15 : x % 15 + 16 * (y % 16));
    }
  }
  f.transparentIndex = transparent ? 15 : -1;
  recipe.frames.push_back(f);
  return recipe;
}

enum class Mode { kAt, kTile, kStretch };

// Source pixels of control pixel i along a stretched axis with their
// weights: the area it covers when the picture shrinks along either axis,
// else the one pixel floor(i * source / destination).
std::vector<std::pair<int, double>> Taps(int i, int destination, int source, bool area) {
  if (!area) return {{i * source / destination, 1.0}};
  std::vector<std::pair<int, double>> taps;
  const double from = static_cast<double>(i) * source / destination;
  const double to = static_cast<double>(i + 1) * source / destination;
  for (int j = static_cast<int>(from); j < to; ++j)
    taps.push_back({j, std::min(to, j + 1.0) - std::max(from, static_cast<double>(j))});
  return taps;
}

// Control pixel (x, y) of `pic` stretched over the control: the mean of its
// area flattened over the form's colour, each channel rounded.
std::uint32_t StretchedPixel(const Raster& pic, int width, int height, int x, int y) {
  double sum[3] = {}, total = 0;
  const bool area = pic.width > width || pic.height > height;
  for (const auto& [sy, wy] : Taps(y, height, pic.height, area)) {
    for (const auto& [sx, wx] : Taps(x, width, pic.width, area)) {
      const std::uint32_t p = pic.at(sx, sy) == kClear ? kForm : pic.at(sx, sy);
      for (int c = 0; c < 3; ++c) sum[c] += wx * wy * ((p >> (8 * c)) & 0xFF);
      total += wx * wy;
    }
  }
  std::uint32_t p = 0;
  for (int c = 0; c < 3; ++c)
    p |= static_cast<std::uint32_t>(std::lround(sum[c] / total)) << (8 * c);
  return p;
}

// Like Diff, but channels within 1 of each other count as equal.
std::string NearDiff(const Raster& got, const Raster& want) {
  Raster close = got;
  for (std::size_t i = 0; i < got.px.size() && i < want.px.size(); ++i) {
    bool near = true;
    for (int c = 0; c < 3; ++c) {
      near = near && std::abs(static_cast<int>((got.px[i] >> (8 * c)) & 0xFF) -
                              static_cast<int>((want.px[i] >> (8 * c)) & 0xFF)) <= 1;
    }
    if (near) close.px[i] = want.px[i];
  }
  return Diff(close, want);
}

// The control's pixels expected for a composite `pic` placed at (ox, oy),
// tiled from (0, 0), or stretched over the control (StretchedPixel), over
// the form's colour.
Raster Expected(const Raster& pic, int width, int height, Mode mode, int ox, int oy) {
  Raster r{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int x0 = x - ox, x1 = x0 + 1, y0 = y - oy, y1 = y0 + 1;
      if (mode == Mode::kTile) {
        x0 = x % pic.width, x1 = x0 + 1, y0 = y % pic.height, y1 = y0 + 1;
      } else if (mode == Mode::kStretch) {
        r.px.push_back(StretchedPixel(pic, width, height, x, y));
        continue;
      }
      if (x0 < 0 || y0 < 0 || x0 >= pic.width || y0 >= pic.height) {
        r.px.push_back(kForm);
        continue;
      }
      std::uint32_t image = 0xFFFFFF;
      bool clear = true;
      for (int sy = y0; sy < y1; ++sy) {
        for (int sx = x0; sx < x1; ++sx) {
          const std::uint32_t p = pic.at(sx, sy);
          image &= p == kClear ? 0 : p;
          clear = clear && p == kClear;
        }
      }
      r.px.push_back((clear ? kForm : 0) ^ image);
    }
  }
  return r;
}

struct Case {
  const char* name;
  int width, height;                // the control
  int pictureWidth, pictureHeight;  // the logical image
  bool stretch, tile, center;
  Mode mode;
  int ox, oy;
};

const Case kCases[] = {
    {"top-left", 103, 70, 100, 100, false, false, false, Mode::kAt, 0, 0},
    {"centred: (103-100) div 2 = 1, (70-100) div 2 = -15", 103, 70, 100, 100, false, false, true,
     Mode::kAt, 1, -15},
    {"centred: -5 div 2 = -2", 100, 70, 105, 75, false, false, true, Mode::kAt, -2, -2},
    {"centred smaller picture", 103, 70, 30, 20, false, false, true, Mode::kAt, 36, 25},
    {"tile before center", 103, 70, 100, 100, false, true, true, Mode::kTile, 0, 0},
    {"30x30 tiled in 100x60", 100, 60, 30, 30, false, true, false, Mode::kTile, 0, 0},
    {"stretch before tile and center", 103, 70, 100, 100, true, true, true, Mode::kStretch, 0, 0},
    {"stretch growing", 103, 70, 30, 20, true, false, false, Mode::kStretch, 0, 0},
    {"stretch one axis", 100, 70, 100, 100, true, false, false, Mode::kStretch, 0, 0},
    {"stretch at the same size: tile", 30, 30, 30, 30, true, true, false, Mode::kTile, 0, 0},
    {"stretch at the same size: center", 30, 20, 30, 20, true, false, true, Mode::kAt, 0, 0},
};

TEST(PaintingPlacement, OptionPrecedenceOnBothPaths) {
  for (bool transparent : {false, true}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(testing::Message() << c.name << (transparent ? ", transparent" : ", opaque"));
      Harness h(c.width + 1, c.height + 1, static_cast<vcl::TColor>(kForm), c.width, c.height);
      h.gif->SetStretch(c.stretch);
      h.gif->SetTile(c.tile);
      h.gif->SetCenter(c.center);
      ASSERT_TRUE(h.Load(Pattern(c.pictureWidth, c.pictureHeight, transparent)));
      h.Pump();
      EXPECT_EQ(h.gif->FStretching, c.mode == Mode::kStretch);
      const Raster want = Expected(Composite(*h.gif), c.width, c.height, c.mode, c.ox, c.oy);
      if (c.mode == Mode::kStretch) {
        EXPECT_EQ(NearDiff(h.ControlPixels(), want), "");
      } else {
        EXPECT_EQ(Diff(h.ControlPixels(), want), "");
      }
      // Nothing is drawn outside the control.
      EXPECT_EQ(Diff(Surface(*h.form, c.width, 0, 1, c.height + 1),
                     Raster{1, c.height + 1, std::vector<std::uint32_t>(c.height + 1, kForm)}),
                "");
    }
  }
}

// One-pixel white dots on black (and, in the transparent variant, clear
// pixels), shrunk 4:1 over the 103 x 70 control: each destination pixel shows
// the mean of its 4 x 4 source pixels flattened over the form, on the path
// that keeps the stretched picture, and on the stretch straight onto the
// canvas when no scratch can be made for it.
TEST(PaintingPlacement, AShrunkPictureShowsTheMeanOfEachArea) {
  constexpr int kWidth = 103 * 4, kHeight = 70 * 4;
  constexpr std::uint32_t kWhite = 0xFFFFFF;
  for (bool transparent : {false, true}) {
    for (bool scratch : {true, false}) {
      if (transparent && !scratch) continue;  // no scratch shows nothing there
      SCOPED_TRACE(testing::Message()
                   << (transparent ? "transparent" : "opaque") << (scratch ? "" : ", no scratch"));
      GifRecipe recipe{kWidth, kHeight, {0x000000, kWhite, 0x00FF00, 0x0000FF}, std::nullopt, {}};
      FrameRecipe f = SolidFrame(0, 0, kWidth, kHeight, 0);
      auto index = [&](int x, int y) -> std::uint8_t {
        if ((x * 7 + y * 3) % 5 == 0) return 1;
        return transparent && (x + y) % 3 == 1 ? 2 : 0;
      };
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
          f.pixels[static_cast<std::size_t>(y) * kWidth + x] = index(x, y);
      f.transparentIndex = transparent ? 2 : -1;
      recipe.frames.push_back(f);
      Harness h(104, 71, static_cast<vcl::TColor>(kForm));
      h.gif->SetStretch(true);
      ASSERT_TRUE(h.Load(recipe));
      const std::size_t limit = scratch ? 0 : gdi::SetMemoryLimitForTesting(gdi::LiveMemory());
      h.Pump();
      if (!scratch) gdi::SetMemoryLimitForTesting(limit);
      Raster want{103, 70, {}};
      int grey = 0;
      for (int y = 0; y < 70; ++y) {
        for (int x = 0; x < 103; ++x) {
          int sum[3] = {};
          for (int sy = 4 * y; sy < 4 * y + 4; ++sy) {
            for (int sx = 4 * x; sx < 4 * x + 4; ++sx) {
              const std::uint8_t i = index(sx, sy);
              const std::uint32_t p = i == 1 ? kWhite : i == 2 ? kForm : 0;
              for (int c = 0; c < 3; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
            }
          }
          std::uint32_t p = 0;  // the mean of 16, rounded half up
          for (int c = 0; c < 3; ++c) p |= static_cast<std::uint32_t>((sum[c] + 8) / 16) << (8 * c);
          want.px.push_back(p);
          grey += p != 0 && p != kWhite && p != kForm;
        }
      }
      ASSERT_GT(grey, 5000);
      EXPECT_EQ(NearDiff(h.ControlPixels(), want), "");
      // A tick's repaint shows the same.
      h.gif->Repaint();
      EXPECT_EQ(NearDiff(h.ControlPixels(), want), "");
    }
  }
}

}  // namespace
}  // namespace gif_test
