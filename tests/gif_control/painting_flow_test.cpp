// How paints reach the form: the extra paint when opaqueness changes, the
// background kept under the clip rectangle, Visible pausing the animation,
// the first frame choosing the path, AutoSize, and a picture of no width.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/gdi/memory_budget.h"
#include "tests/gif_control/animation_recorder.h"
#include "tests/support/corpus.h"

namespace gif_test {
namespace {

constexpr vcl::TColor kNavy = vcl::clNavy;  // 0x000080 on the surface
constexpr std::uint32_t kNavyRGB = 0x000080;
constexpr std::uint32_t kGray = 0x808080;
constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kGreen = 0x00FF00;

const std::vector<std::uint32_t> kColours = {0x000000, kRed, kGreen, 0x0000FF};

Raster Solid(int width, int height, std::uint32_t colour) {
  return {width, height,
          std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, colour)};
}

TEST(PaintingFlow, AChangeOfOpaquenessCostsOneExtraPaint) {
  // An opaque 30 x 20 picture in a larger control: opaque only when stretched.
  Harness h(104, 71, static_cast<vcl::TColor>(kGray));
  ASSERT_TRUE(h.Load(GifRecipe{30, 20, kColours, std::nullopt, {SolidFrame(0, 0, 30, 20, 1)}}));
  h.Pump();
  ASSERT_FALSE(h.gif->ControlStyle().Contains(vcl::csOpaque));
  ASSERT_EQ(h.ControlPixels().at(50, 50), kGray);

  h.gif->SetStretch(true);
  // The first paint erases under the control (it was not opaque) and only
  // invalidates once the control has turned opaque.
  ASSERT_TRUE(vcl::Application->HandleMessage());
  EXPECT_TRUE(h.gif->ControlStyle().Contains(vcl::csOpaque));
  EXPECT_TRUE(h.form->HasUpdate());
  EXPECT_EQ(Diff(h.ControlPixels(), Solid(103, 70, kGray)), "");
  // The second paints.
  ASSERT_TRUE(vcl::Application->HandleMessage());
  EXPECT_FALSE(h.form->HasUpdate());
  EXPECT_EQ(Diff(h.ControlPixels(), Solid(103, 70, kRed)), "");

  // Back: the first paint does not erase (the control was opaque), the
  // second erases and paints the picture at the top-left.
  h.gif->SetStretch(false);
  ASSERT_TRUE(vcl::Application->HandleMessage());
  EXPECT_FALSE(h.gif->ControlStyle().Contains(vcl::csOpaque));
  EXPECT_EQ(Diff(h.ControlPixels(), Solid(103, 70, kRed)), "");
  ASSERT_TRUE(vcl::Application->HandleMessage());
  const Raster shown = h.ControlPixels();
  EXPECT_EQ(shown.at(29, 19), kRed);
  EXPECT_EQ(shown.at(30, 19), kGray);
  EXPECT_EQ(shown.at(29, 20), kGray);
  // Without a change of opaqueness one paint does it.
  h.gif->SetCenter(true);
  ASSERT_TRUE(vcl::Application->HandleMessage());
  EXPECT_FALSE(h.form->HasUpdate());
  EXPECT_EQ(h.ControlPixels().at(36, 25), kRed);
}

TEST(PaintingFlow, OpaqueWhenThePictureCoversTheControl) {
  struct Case {
    const char* name;
    int width, height;  // the control, for a 30 x 20 picture
    bool transparent, tile, stretch, visible;
    bool opaque;
  };
  const Case cases[] = {
      {"same size", 30, 20, false, false, false, true, true},
      {"picture larger", 20, 10, false, false, false, true, true},
      {"picture narrower", 31, 20, false, false, false, true, false},
      {"picture lower", 30, 21, false, false, false, true, false},
      {"tiled", 103, 70, false, true, false, true, true},
      {"stretched", 103, 70, false, false, true, true, true},
      {"transparent", 30, 20, true, false, false, true, false},
      {"transparent tiled", 103, 70, true, true, false, true, false},
      {"hidden", 30, 20, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h(104, 71, static_cast<vcl::TColor>(kGray), c.width, c.height);
    FrameRecipe frame = SolidFrame(0, 0, 30, 20, 1);
    if (c.transparent) frame.transparentIndex = 0;
    ASSERT_TRUE(h.Load(GifRecipe{30, 20, kColours, std::nullopt, {frame}}));
    h.gif->SetTile(c.tile);
    h.gif->SetStretch(c.stretch);
    h.gif->SetVisible(c.visible);
    h.Pump();
    EXPECT_EQ(h.gif->ControlStyle().Contains(vcl::csOpaque), c.opaque);
    EXPECT_EQ(h.ControlPixels().at(0, 0), c.visible ? kRed : kGray);
  }
}

TEST(PaintingFlow, TheBackgroundIsRefreshedOnlyUnderTheClipRectangle) {
  // Frame 1 covers the control but one pixel; frame 2 is one pixel.
  FrameRecipe first = SolidFrame(0, 0, 20, 20, 1);
  first.pixels.back() = 0;
  first.transparentIndex = 0;
  first.disposal = 2;
  FrameRecipe second = SolidFrame(0, 0, 1, 1, 2);
  second.transparentIndex = 0;
  Harness h(40, 40, static_cast<vcl::TColor>(kGray), 20, 20);
  ASSERT_TRUE(h.Load(GifRecipe{20, 20, kColours, std::nullopt, {first, second}}));
  h.Pump();
  Raster want = Solid(20, 20, kRed);
  want.px.back() = kGray;
  ASSERT_EQ(Diff(h.ControlPixels(), want), "");

  // The parent now shows navy, but repaints only a 5 x 5 square under the
  // control; frame 1 still covers it.
  h.form->SetColor(kNavy);
  h.form->InvalidateRect({5, 5, 10, 10}, true);
  h.Pump();
  ASSERT_EQ(Diff(h.ControlPixels(), want), "");

  // Showing frame 2 reveals the kept background: navy under the square,
  // the old grey elsewhere, never the picture that was on the screen.
  h.gif->SetCurrentFrame(2);
  want = Solid(20, 20, kGray);
  for (int y = 5; y < 10; ++y)
    for (int x = 5; x < 10; ++x) want.px[static_cast<std::size_t>(y) * 20 + x] = kNavyRGB;
  want.px[0] = kGreen;
  EXPECT_EQ(Diff(h.ControlPixels(), want), "");
}

TEST(PaintingFlow, VisibleOffPausesTheAnimationFromItsFirstPaint) {
  Harness h(104, 71, vcl::clWhite);
  h.gif->SetAnimate(true);
  ASSERT_TRUE(h.Load(ThreeFrames(0)));
  h.Pump();
  h.Advance(50);  // frame 2 on screen, frame 3 due at 90
  ASSERT_EQ(h.gif->CurrentFrame(), 3);

  h.gif->SetVisible(false);
  h.Pump();
  // Nothing painted: the form shows under the control.
  EXPECT_EQ(Diff(h.ControlPixels(), Solid(103, 70, 0xFFFFFF)), "");
  Recorder r(h);
  h.Advance(500);
  EXPECT_TRUE(h.gif->FTimer->Enabled());  // the timer runs, its ticks do nothing
  EXPECT_EQ(r.events.size(), 0u);
  EXPECT_EQ(h.gif->CurrentFrame(), 3);
  EXPECT_EQ(Letters(Composite(*h.gif)), "kgk");

  h.gif->SetVisible(true);
  h.Pump();
  EXPECT_EQ(Letters(h.ControlPixels()).substr(0, 3), "kgk");
  // It goes on where it paused, at the next tick of the running period.
  h.Advance(50);
  ASSERT_EQ(r.Changes().size(), 1u);
  EXPECT_EQ(r.Changes()[0].screen, "kkb");
}

TEST(PaintingFlow, TheFirstFrameChoosesThePath) {
  // Frame 1 opaque, frame 2 with a clear pixel after frame 1 is cleared: the
  // control is not opaque, yet painting copies the image, so the clear
  // pixel shows black rather than the form.
  FrameRecipe first = SolidFrame(0, 0, 2, 1, 1);
  first.disposal = 2;
  FrameRecipe second = SolidFrame(0, 0, 2, 1, 2);
  second.pixels[1] = 0;
  second.transparentIndex = 0;
  Harness h(104, 71, static_cast<vcl::TColor>(kGray));
  ASSERT_TRUE(h.Load(GifRecipe{2, 1, kColours, std::nullopt, {first, second}}));
  h.gif->SetCurrentFrame(2);
  h.Pump();
  EXPECT_NE(h.gif->FMaskDC, 0);
  EXPECT_FALSE(h.gif->ControlStyle().Contains(vcl::csOpaque));
  EXPECT_EQ(Diff(Surface(*h.form, 0, 0, 3, 1), Raster{3, 1, {kGreen, 0x000000, kGray}}), "");
}

const GifRecipe kSmallPicture{30, 20, kColours, std::nullopt, {SolidFrame(0, 0, 30, 20, 1)}};

TEST(PaintingFlow, AutoSizeOnBeforeALoadIsAppliedByTheLoad) {
  const GifRecipe& picture = kSmallPicture;
  Harness h;
  h.gif->SetAutoSize(true);
  EXPECT_EQ(h.gif->Width(), 103);
  ASSERT_TRUE(h.Load(picture));
  EXPECT_EQ(h.gif->Width(), 30);
  EXPECT_EQ(h.gif->Height(), 20);
  EXPECT_TRUE(h.gif->ControlStyle().Contains(vcl::csOpaque));
}

TEST(PaintingFlow, AutoSizeOnAfterALoadSizesTheControl) {
  Harness after;
  ASSERT_TRUE(after.Load(kSmallPicture));
  after.Pump();
  after.gif->SetAutoSize(true);
  EXPECT_EQ(after.gif->Width(), 30);
  EXPECT_EQ(after.gif->Height(), 20);
  after.Pump();
  EXPECT_EQ(Diff(after.ControlPixels(), Solid(30, 20, kRed)), "");
  // Off changes nothing else.
  after.gif->SetAutoSize(false);
  EXPECT_EQ(after.gif->Width(), 30);
}

TEST(PaintingFlow, APictureOfNoWidthPaintsNothingWhenTiled) {
  for (bool transparent : {false, true}) {
    SCOPED_TRACE(transparent ? "transparent" : "opaque");
    FrameRecipe empty = SolidFrame(0, 0, 0, 5, 1);
    if (transparent) empty.transparentIndex = 0;
    Harness h(104, 71, static_cast<vcl::TColor>(kGray));
    h.gif->SetTile(true);
    ASSERT_TRUE(h.Load(GifRecipe{0, 5, kColours, std::nullopt, {empty, empty}}));
    ASSERT_EQ(h.gif->FImageWidth, 0);
    h.Pump();
    EXPECT_EQ(Diff(h.ControlPixels(), Solid(103, 70, kGray)), "");
  }
}

TEST(PaintingFlow, AFileWithNothingToShowAfterAnAnimationShowsTheFormNotTheOldPicture) {
  struct Case {
    const char* name;
    GifRecipe recipe;
  };
  const Case cases[] = {
      {"header only", GifRecipe{30, 20, kColours, std::nullopt, {}}},
      {"no width", GifRecipe{0, 5, kColours, std::nullopt, {SolidFrame(0, 0, 0, 5, 1)}}},
      {"no height", GifRecipe{5, 0, kColours, std::nullopt, {SolidFrame(0, 0, 5, 0, 1)}}},
  };
  const std::string path =
      ::testing::TempDir() + "/nothing-to-show-" + std::to_string(::getpid()) + ".gif";
  for (bool tile : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (tile ? ", tiled" : ", stretched"));
      Harness h(104, 71, static_cast<vcl::TColor>(kGray));
      h.gif->SetStretch(!tile);
      h.gif->SetTile(tile);
      ASSERT_TRUE(h.gif->LoadFromFile(testing_support::CorpusFile("muybridge.gif").string()));
      h.Pump();
      ASSERT_TRUE(h.gif->ControlStyle().Contains(vcl::csOpaque));
      ASSERT_NE(h.ControlPixels().at(50, 10), kGray);

      const std::vector<std::uint8_t> bytes = BuildGif(c.recipe);
      std::FILE* f = std::fopen(path.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
      ASSERT_TRUE(h.gif->LoadFromFile(path));
      EXPECT_FALSE(h.gif->ControlStyle().Contains(vcl::csOpaque));  // as the load leaves it
      h.Pump();
      EXPECT_FALSE(h.gif->ControlStyle().Contains(vcl::csOpaque));
      EXPECT_EQ(Diff(h.ControlPixels(), Solid(103, 70, kGray)), "");
      // Uncovered again, the form's colour shows, whatever it now is.
      h.form->SetColor(kNavy);
      h.form->InvalidateRect(h.form->ClientRect(), true);
      h.Pump();
      EXPECT_EQ(Diff(h.ControlPixels(), Solid(103, 70, kNavyRGB)), "");
    }
  }
  std::remove(path.c_str());
}

TEST(PaintingFlow, AScratchBitmapThatCannotBeMadeShowsNothing) {
  FrameRecipe first = SolidFrame(0, 0, 20, 20, 1);
  first.transparentIndex = 0;
  Harness h(40, 40, static_cast<vcl::TColor>(kGray), 24, 24);
  ASSERT_TRUE(h.Load(GifRecipe{20, 20, kColours, std::nullopt, {first}}));
  h.Pump();
  ASSERT_NE(Diff(h.ControlPixels(), Solid(24, 24, kGray)), "");
  // Tiled, the picture needs a scratch of the control's size, and there is
  // no room left for one: the parent's background shows, nothing else.
  const std::size_t limit = gdi::SetMemoryLimitForTesting(gdi::LiveMemory() + 100);
  h.gif->SetTile(true);
  h.Pump();
  gdi::SetMemoryLimitForTesting(limit);
  EXPECT_EQ(Diff(h.ControlPixels(), Solid(24, 24, kGray)), "");
  h.gif->Clear();
  h.Pump();
}

// The background bitmap refused by the memory bound is tried again at the
// next paint; a paint without one shows nothing.
TEST(PaintingFlow, ABackgroundBitmapRefusedOnceIsMadeAtTheNextPaint) {
  FrameRecipe clear = SolidFrame(0, 0, 24, 24, 0);
  clear.transparentIndex = 0;
  Harness h(40, 40, static_cast<vcl::TColor>(kGray), 24, 24);
  ASSERT_TRUE(h.Load(GifRecipe{24, 24, kColours, std::nullopt, {clear}}));
  const std::size_t limit = gdi::SetMemoryLimitForTesting(gdi::LiveMemory() + 100);
  h.Pump();
  gdi::SetMemoryLimitForTesting(limit);
  EXPECT_EQ(Diff(h.ControlPixels(), Solid(24, 24, kGray)), "");
  h.gif->Invalidate();
  h.Pump();
  EXPECT_EQ(h.ControlPixels().at(5, 5), kGray);
  EXPECT_EQ(Diff(h.ControlPixels(), Solid(24, 24, kGray)), "");
}

TEST(PaintingFlow, TicksAndPaintsLeaveNoObjectBehind) {
  Harness h(104, 71, vcl::clWhite);
  const gdi::ObjectCounts empty = gdi::LiveObjects();
  h.gif->SetAnimate(true);
  h.gif->SetStretch(true);
  ASSERT_TRUE(h.gif->LoadFromFile(testing_support::CorpusFile("animated-red-blue.gif").string()));
  h.Pump();
  h.Advance(50);
  const gdi::ObjectCounts running = gdi::LiveObjects();
  h.Advance(5000);
  h.gif->SetCenter(true);
  h.Pump();
  EXPECT_EQ(gdi::LiveObjects(), running);
  h.gif->Clear();
  h.Pump();
  EXPECT_EQ(gdi::LiveObjects(), empty);
}

}  // namespace
}  // namespace gif_test
