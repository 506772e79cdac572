// Hand-made animations whose composite is known pixel by pixel after every
// draw and every dispose, over two passes.
#include <gtest/gtest.h>

#include "tests/gif_control/control_harness.h"

namespace gif_test {
namespace {

// Palette of the hand-made files; '.' in a frame is index 5, the transparent
// index when the frame has one (yellow would show if it were drawn).
const std::vector<std::uint32_t> kPalette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF,
                                             0xFFFFFF, 0xFFFF00, 0x808080, 0x00FFFF};
const std::vector<std::pair<char, std::uint32_t>> kLegend = {
    {'k', 0x000000}, {'r', 0xFF0000}, {'g', 0x00FF00}, {'b', 0x0000FF}, {'w', 0xFFFFFF}};

FrameRecipe Frame(int left, int top, const std::vector<std::string>& rows, int disposal,
                  bool transparent) {
  FrameRecipe f;
  f.left = left;
  f.top = top;
  f.height = static_cast<int>(rows.size());
  f.width = static_cast<int>(rows[0].size());
  for (const std::string& row : rows) {
    for (char c : row) {
      const std::string keys = "krgbw.";
      f.pixels.push_back(static_cast<std::uint8_t>(keys.find(c)));
    }
  }
  f.disposal = disposal;
  f.transparentIndex = transparent ? 5 : -1;
  return f;
}

using Picture = std::vector<std::string>;

struct Case {
  const char* name;
  int width;
  int height;
  std::vector<FrameRecipe> frames;
  bool hasMask;
  // The composite after the load, then after each dispose and each draw of
  // the steps DisposeFrame(k - 1), draw k, wrapping from the last frame to
  // the first, for two passes, and after the last frame's dispose.
  std::vector<Picture> states;
};

std::vector<Case> Cases() {
  return {
      {"OpaqueFramesWithoutMask: disposal 2 leaves black",
       4,
       2,
       {Frame(0, 0, {"rrrr", "rrrr"}, 1, false), Frame(1, 0, {"gg", "gg"}, 2, false),
        Frame(0, 1, {"b"}, 0, false)},
       false,
       {
           {"rrrr", "rrrr"},  // load draws 1
           {"rrrr", "rrrr"},
           {"rggr", "rggr"},  // dispose 1 (keep), draw 2
           {"rkkr", "rkkr"},
           {"rkkr", "bkkr"},  // dispose 2 (black), draw 3
           {"rkkr", "bkkr"},
           {"rrrr", "rrrr"},  // dispose 3 (none), draw 1
           {"rrrr", "rrrr"},
           {"rggr", "rggr"},  //
           {"rkkr", "rkkr"},
           {"rkkr", "bkkr"},  //
           {"rkkr", "bkkr"},  // dispose 3
       }},
      {"TransparentFrames: premultiplied, disposal 5 as 2, restore over clear",
       4,
       2,
       {Frame(0, 0, {"r.g.", "...."}, 1, true), Frame(2, 0, {"kb", "kb"}, 5, false),
        Frame(0, 0, {".g..", "r..."}, 3, true)},
       true,
       {
           {"r.g.", "...."},  // transparent first frame on a clear composite
           {"r.g.", "...."},
           {"r.kb", "..kb"},  // opaque black turns the mask black
           {"r...", "...."},
           {"rg..", "r..."},  // 5 clears like 2; red stays under a clear pixel
           {"r...", "...."},
           {"r.g.", "...."},  // restore previous
           {"r.g.", "...."},
           {"r.kb", "..kb"},  //
           {"r...", "...."},
           {"rg..", "r..."},  //
           {"r...", "...."},  //
       }},
      {"RestorePreviousTakesTheLatestSave",
       3,
       1,
       {Frame(0, 0, {"r"}, 0, false), Frame(0, 0, {"ggg"}, 3, false), Frame(1, 0, {"b"}, 1, false)},
       false,
       {
           {"rkk"},  // the image buffer starts black; no mask without transparency
           {"rkk"},
           {"ggg"},  // frame 2 saves "rkk"
           {"rkk"},
           {"rbk"},  //
           {"rbk"},
           {"rbk"},  //
           {"rbk"},
           {"ggg"},  // frame 2 saves "rbk" this time
           {"rbk"},
           {"rbk"},  //
           {"rbk"},  //
       }},
      {"RestorePreviousWithMask",
       3,
       1,
       {Frame(0, 0, {"r.."}, 0, true), Frame(0, 0, {"g.g"}, 3, true), Frame(1, 0, {"b"}, 1, false)},
       true,
       {
           {"r.."},  //
           {"r.."},
           {"g.g"},  // frame 2 saves "r.." with its mask
           {"r.."},
           {"rb."},  //
           {"rb."},
           {"rb."},  //
           {"rb."},
           {"gbg"},  // saves "rb."
           {"rb."},
           {"rb."},  //
           {"rb."},  //
       }},
  };
}

TEST(Composition, HandMadeAnimationsStepByStep) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    Harness h;
    GifRecipe recipe{c.width, c.height, kPalette, std::nullopt, c.frames};
    ASSERT_TRUE(h.Load(recipe));
    TGIFImage& g = *h.gif;
    EXPECT_EQ(g.FMaskDC != 0, c.hasMask);
    const int n = g.FFrameCount;
    ASSERT_EQ(n, static_cast<int>(c.frames.size()));
    std::size_t s = 0;
    auto expect = [&](const char* what, int frame) {
      ASSERT_LT(s, c.states.size());
      EXPECT_EQ(Diff(Composite(g), FromText(c.states[s], kLegend)), "")
          << "state " << s << ": " << what << " " << frame;
      ++s;
    };
    expect("load", 1);
    for (int step = 0; step < 2 * n - 1; ++step) {
      const int previous = step % n + 1;
      const int next = previous % n + 1;
      g.DisposeFrame(previous);
      expect("dispose", previous);
      g.FCurrentFrame = next;
      g.DrawCurrentFrame();
      expect("draw", next);
    }
    g.DisposeFrame(n);
    expect("dispose", n);
    EXPECT_EQ(s, c.states.size());
    EXPECT_EQ(g.FStatus, gsOk);
  }
}

TEST(Composition, OutOfRangeFrameNumbersSetStatus4AndChangeNothing) {
  Harness h;
  GifRecipe recipe{
      2, 1, kPalette, std::nullopt, {Frame(0, 0, {"r."}, 2, true), Frame(1, 0, {"g"}, 2, false)}};
  ASSERT_TRUE(h.Load(recipe));
  TGIFImage& g = *h.gif;
  const Raster before = Composite(g);
  for (int index : {0, -1, 3}) {
    g.FStatus = gsOk;
    g.DisposeFrame(index);
    EXPECT_EQ(g.FStatus, gsFrameRange) << index;
    g.FStatus = gsOk;
    g.FCurrentFrame = index;
    g.DrawCurrentFrame();
    EXPECT_EQ(g.FStatus, gsFrameRange) << index;
  }
  EXPECT_EQ(Diff(Composite(g), before), "");
}

TEST(Composition, AFileWithoutImagesDrawsNothingAndStillLoads) {
  Harness h;
  GifRecipe recipe{3, 2, kPalette, std::nullopt, {}};
  ASSERT_TRUE(h.Load(recipe));
  EXPECT_EQ(h.gif->FStatus, gsOk);
  EXPECT_EQ(Diff(Composite(*h.gif), FromText({"kkk", "kkk"}, kLegend)), "");
  h.gif->DrawCurrentFrame();
  EXPECT_EQ(h.gif->FStatus, gsFrameRange);
}

}  // namespace
}  // namespace gif_test
