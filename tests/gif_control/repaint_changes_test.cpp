// A tick paints again only what its frame changed. Random animations,
// placements and steps (ticks, frame jumps, full paints, option changes,
// resizes, a new background, drawing over the control on the form or into
// the composite behind the control's back): after each, the control shows
// exactly what the painting steps give when laid out one blit after another
// over the whole target with a fresh scratch.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "tests/gif_control/control_harness.h"

namespace gif_test {
namespace {

// A bitmap's pixels read without moving its version on, so that reading the
// form's surface leaves the control free to copy only what changed.
Raster Read(HBITMAP bitmap) {
  const gdi::BitmapReadView v = gdi::ReadBitmapView(bitmap);
  Raster r{v.width, v.height, {}};
  for (int y = 0; y < v.height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(v.bits + v.stride * y);
    r.px.insert(r.px.end(), row, row + v.width);
  }
  return r;
}

Raster ControlPixels(const Harness& h) {
  const Raster all = Read(h.form->Surface());
  const TGIFImage& g = *h.gif;
  Raster r{g.Width(), g.Height(), {}};
  for (int y = g.Top(); y < g.Top() + g.Height(); ++y)
    for (int x = g.Left(); x < g.Left() + g.Width(); ++x) r.px.push_back(all.at(x, y));
  return r;
}

// The painting steps as written, from the control's buffers as they stand,
// onto a copy of the form's surface through a context set up as a repaint's.
Raster PlainPaint(const Harness& h) {
  const TGIFImage& g = *h.gif;
  const Raster before = Read(h.form->Surface());
  HBITMAP copy = CreateBitmap(before.width, before.height, 1, 32, before.px.data());
  HDC canvas = CreateCompatibleDC(0);
  const HBITMAP stock = SelectObject(canvas, copy);
  SetViewportOrgEx(canvas, g.Left(), g.Top(), nullptr);
  IntersectClipRect(canvas, 0, 0, g.Width(), g.Height());
  const int width = g.Width(), height = g.Height();
  const int iw = g.FImageWidth, ih = g.FImageHeight;
  const bool draw = g.FVisible && !g.FEmpty && g.FFrameCount > 0 && g.FBackDC != 0;
  if (draw && g.Frame(1)->FTransparent) {
    int x = 0, y = 0, w = iw, hh = ih;
    if (g.FStretching || g.Tile()) {
      w = width;
      hh = height;
    } else if (g.Center()) {
      x = (width - iw) / 2;
      y = (height - ih) / 2;
    }
    HDC scratch = CreateCompatibleDC(canvas);
    HBITMAP bitmap = CreateCompatibleBitmap(canvas, w, hh);
    const HBITMAP old = SelectObject(scratch, bitmap);
    SetStretchBltMode(scratch, COLORONCOLOR);
    BitBlt(scratch, 0, 0, w, hh, g.FBackDC, x, y, SRCCOPY);
    if (g.FStretching && (iw > w || ih > hh)) {
      // Shrunk: mask and image averaged together over the background.
      gdi::MaskedAverageBlt(scratch, 0, 0, w, hh, g.FMaskDC, g.FImageDC, 0, 0, iw, ih);
    } else if (g.FStretching) {
      StretchBlt(scratch, 0, 0, w, hh, g.FMaskDC, 0, 0, iw, ih, SRCAND);
      StretchBlt(scratch, 0, 0, w, hh, g.FImageDC, 0, 0, iw, ih, SRCINVERT);
    } else if (g.Tile()) {
      for (int row = 0; iw > 0 && ih > 0 && row < hh / ih + 1; ++row) {
        for (int column = 0; column < w / iw + 1; ++column) {
          BitBlt(scratch, column * iw, row * ih, iw, ih, g.FMaskDC, 0, 0, SRCAND);
          BitBlt(scratch, column * iw, row * ih, iw, ih, g.FImageDC, 0, 0, SRCINVERT);
        }
      }
    } else {
      BitBlt(scratch, 0, 0, iw, ih, g.FMaskDC, 0, 0, SRCAND);
      BitBlt(scratch, 0, 0, iw, ih, g.FImageDC, 0, 0, SRCINVERT);
    }
    BitBlt(canvas, x, y, w, hh, scratch, 0, 0, SRCCOPY);
    DeleteObject(SelectObject(scratch, old));
    DeleteDC(scratch);
  } else if (draw) {
    if (g.FStretching) {
      // Shrunk, each pixel the mean of its area; enlarged, one source pixel.
      SetStretchBltMode(canvas, iw > width || ih > height ? HALFTONE : COLORONCOLOR);
      StretchBlt(canvas, 0, 0, width, height, g.FImageDC, 0, 0, iw, ih, SRCCOPY);
    } else if (g.Tile()) {
      for (int row = 0; iw > 0 && ih > 0 && row < height / ih + 1; ++row)
        for (int column = 0; column < width / iw + 1; ++column)
          BitBlt(canvas, column * iw, row * ih, iw, ih, g.FImageDC, 0, 0, SRCCOPY);
    } else if (g.Center()) {
      BitBlt(canvas, (width - iw) / 2, (height - ih) / 2, iw, ih, g.FImageDC, 0, 0, SRCCOPY);
    } else {
      BitBlt(canvas, 0, 0, iw, ih, g.FImageDC, 0, 0, SRCCOPY);
    }
  }
  SelectObject(canvas, stock);
  DeleteDC(canvas);
  const Raster after = Read(copy);
  DeleteObject(copy);
  Raster r{width, height, {}};
  for (int y = g.Top(); y < g.Top() + height; ++y)
    for (int x = g.Left(); x < g.Left() + width; ++x) r.px.push_back(after.at(x, y));
  return r;
}

struct Scenario {
  std::mt19937 rng;
  explicit Scenario(unsigned seed) : rng(seed) {}
  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  bool Chance(int percent) { return Uniform(0, 99) < percent; }

  // Small pictures mostly; now and then one much larger than the control,
  // so that a stretch combines wide spans.
  GifRecipe Animation() {
    const bool large = Chance(20);
    GifRecipe recipe;
    recipe.width = large ? Uniform(100, 320) : Uniform(1, 40);
    recipe.height = large ? Uniform(80, 240) : Uniform(1, 40);
    for (int i = 0; i < 8; ++i) recipe.globalPalette.push_back(Uniform(0, 0xFFFFFF));
    recipe.loopCount = 0;
    const int frames = Uniform(2, 6);
    for (int k = 0; k < frames; ++k) {
      FrameRecipe f;
      // Some frames reach past the logical screen, which widens the picture.
      f.width = Uniform(1, recipe.width + (Chance(10) ? 8 : 0));
      f.height = Uniform(1, recipe.height + (Chance(10) ? 8 : 0));
      f.left = Uniform(0, std::max(0, recipe.width - f.width + (Chance(10) ? 6 : 0)));
      f.top = Uniform(0, std::max(0, recipe.height - f.height + (Chance(10) ? 6 : 0)));
      f.disposal = Uniform(0, 3);
      f.transparentIndex = Chance(60) ? Uniform(0, 7) : -1;
      for (int i = 0; i < f.width * f.height; ++i)
        f.pixels.push_back(static_cast<std::uint8_t>(Uniform(0, 7)));
      recipe.frames.push_back(f);
    }
    return recipe;
  }
};

// What the next step does.
enum class Step {
  kTick,
  kJump,
  kInvalidate,
  kRecolour,
  kOption,
  kResize,
  kDrawBehind,
  kWriteView,
  kDrawOver,
  kRewind
};

TEST(RepaintChanges, EveryStepShowsWhatThePaintingStepsGive) {
  for (unsigned seed = 1; seed <= 150; ++seed) {
    Scenario s(seed);
    const GifRecipe recipe = s.Animation();
    const int formWidth = 360, formHeight = 270;
    Harness h(formWidth, formHeight, static_cast<vcl::TColor>(s.Uniform(0, 0xFFFFFF)),
              s.Uniform(1, 110), s.Uniform(1, 90), s.Uniform(0, 20), s.Uniform(0, 15));
    h.gif->SetStretch(s.Chance(50));
    h.gif->SetTile(s.Chance(15));
    h.gif->SetCenter(s.Chance(40));
    h.gif->SetAutoSize(s.Chance(20));
    h.gif->SetLoop(true);
    ASSERT_TRUE(h.Load(recipe)) << "seed " << seed;
    h.Pump();
    for (int step = 0; step < 30; ++step) {
      const int pick = s.Uniform(0, 99);
      const Step what = pick < 55   ? Step::kTick
                        : pick < 65 ? Step::kJump
                        : pick < 69 ? Step::kInvalidate
                        : pick < 72 ? Step::kRecolour
                        : pick < 80 ? Step::kOption
                        : pick < 86 ? Step::kResize
                        : pick < 87 ? Step::kDrawBehind
                        : pick < 89 ? Step::kWriteView
                        : pick < 92 ? Step::kDrawOver
                                    : Step::kRewind;
      TGIFImage& g = *h.gif;
      switch (what) {
        case Step::kTick:
          g.TimerTick(&g);
          break;
        case Step::kJump:
          g.SetCurrentFrame(s.Uniform(1, g.FFrameCount));
          break;
        case Step::kInvalidate:
          g.Invalidate();
          break;
        case Step::kRecolour:  // a new background under the control
          h.form->SetColor(static_cast<vcl::TColor>(s.Uniform(0, 0xFFFFFF)));
          break;
        case Step::kOption:
          switch (s.Uniform(0, 3)) {
            case 0:
              g.SetStretch(!g.Stretch());
              break;
            case 1:
              g.SetTile(!g.Tile());
              break;
            case 2:
              g.SetCenter(!g.Center());
              break;
            default:
              g.SetVisible(!g.Visible());
              break;
          }
          break;
        case Step::kResize:
          g.SetBounds(s.Uniform(0, 20), s.Uniform(0, 15), s.Uniform(1, 110), s.Uniform(1, 90));
          break;
        case Step::kDrawBehind: {
          // Drawing into the composite that the control is not told of,
          // then a repaint: it must show.
          const int x = s.Uniform(0, g.FImageWidth), y = s.Uniform(0, g.FImageHeight);
          PatBlt(s.Chance(50) || g.FMaskDC == 0 ? g.FImageDC : g.FMaskDC, x, y, s.Uniform(1, 9),
                 s.Uniform(1, 9), s.Chance(50) ? WHITENESS : BLACKNESS);
          // Shown by a repaint, or by a frame jump that draws over it first.
          const int next = g.FCurrentFrame % g.FFrameCount + 1;
          if (s.Chance(50) && next != g.FCurrentFrame) {
            g.SetCurrentFrame(next);
          } else {
            g.Repaint();
          }
          break;
        }
        case Step::kWriteView: {
          const gdi::BitmapView v = gdi::ViewBitmap(gdi::CurrentBitmap(g.FImageDC));
          if (v.bits != nullptr && v.bitsPerPixel == 32) {
            const int x = s.Uniform(0, v.width - 1), y = s.Uniform(0, v.height - 1);
            reinterpret_cast<std::uint32_t*>(v.bits + v.stride * y)[x] ^= 0x00A5A5A5;
          }
          g.Repaint();
          break;
        }
        case Step::kDrawOver: {
          // Something else draws over the control on the form, through a
          // context or a writable view; the next repaint must cover it.
          const int x = g.Left() + s.Uniform(0, g.Width()), y = g.Top() + s.Uniform(0, g.Height());
          if (s.Chance(50)) {
            HDC dc = gdi::CreateSurfaceDC(h.form->Surface());
            PatBlt(dc, x, y, s.Uniform(1, 9), s.Uniform(1, 9),
                   s.Chance(50) ? WHITENESS : BLACKNESS);
            DeleteDC(dc);
          } else {
            const gdi::BitmapView v = gdi::ViewBitmap(h.form->Surface());
            if (x < v.width && y < v.height)
              reinterpret_cast<std::uint32_t*>(v.bits + v.stride * y)[x] ^= 0x005A5A5A;
          }
          g.Repaint();
          break;
        }
        case Step::kRewind:
          // Frame 1 drawn again and the control invalidated, and before the
          // paint comes the placement may change too.
          g.SetAnimate(true);
          g.SetAnimate(false);
          if (s.Chance(50)) g.SetStretch(!g.Stretch());
          break;
      }
      h.Pump();
      ASSERT_EQ(Diff(ControlPixels(h), PlainPaint(h)), "")
          << "seed " << seed << ", step " << step << ", action " << static_cast<int>(what);
    }
  }
}

}  // namespace
}  // namespace gif_test
