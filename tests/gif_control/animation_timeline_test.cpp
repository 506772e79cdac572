// The animation on the virtual clock: three frames, loop count 2, loaded
// while Animate is on, tick by tick.
#include <gtest/gtest.h>

#include "tests/gif_control/animation_recorder.h"

namespace gif_test {
namespace {

Event Changing(std::uint64_t t, const char* shown, int current, int iteration, unsigned interval,
               bool enabled = true) {
  return {false, t, shown, shown, current, iteration, interval, enabled};
}
Event Change(std::uint64_t t, const char* shown, int current, int iteration, unsigned interval,
             bool enabled = true) {
  return {true, t, shown, shown, current, iteration, interval, enabled};
}

TEST(AnimationTimeline, ThreeFramesTwoPassesTickByTick) {
  Harness h(104, 71, vcl::clWhite);
  Recorder r(h);
  h.gif->SetAnimate(true);
  ASSERT_TRUE(h.Load(ThreeFrames(2)));
  // The load draws frame 1 between its own OnChanging and OnChange, before
  // anything is painted; the timer waits for the first paint.
  const std::vector<Event> load = {
      {false, 0, "kkk", "www", 1, 1, 1, false},
      {true, 0, "rkk", "www", 1, 1, 1, false},
  };
  EXPECT_EQ(r.events, load);
  r.Clear();
  h.Pump();
  EXPECT_TRUE(h.gif->FTimer->Enabled());
  EXPECT_EQ(Letters(h.ControlPixels()).substr(0, 3), "rkk");

  h.Advance(1000);
  // Each tick disposes the frame shown (disposal 2 blackens its pixel),
  // draws the next and paints it before OnChange. Interval 1 runs at the
  // timer's 10 ms minimum.
  const std::vector<Event> ticks = {
      Changing(10, "rkk", 1, 1, 1),   Change(10, "rkk", 2, 1, 30),          // nothing drawn
      Changing(40, "rkk", 2, 1, 30),  Change(40, "kgk", 3, 1, 50),          // frame 1 out, 2 in
      Changing(90, "kgk", 3, 1, 50),  Change(90, "kkb", 1, 2, 70),          // pass 1 ends
      Changing(160, "kkb", 1, 2, 70), Change(160, "rkk", 2, 2, 30),         //
      Changing(190, "rkk", 2, 2, 30), Change(190, "kgk", 3, 2, 50),         //
      Changing(240, "kgk", 3, 2, 50), Change(240, "kkb", 4, 3, 70, false),  // pass 2 ends
  };
  ASSERT_EQ(r.events.size(), ticks.size());
  for (std::size_t i = 0; i < ticks.size(); ++i) EXPECT_EQ(r.events[i], ticks[i]) << "event " << i;
  // Finished: the last frame stays, Animate still reads on.
  EXPECT_EQ(h.gif->CurrentFrame(), 4);
  EXPECT_TRUE(h.gif->Animate());
  EXPECT_EQ(Letters(h.ControlPixels()).substr(0, 3), "kkb");
}

// How many passes play before the timer stops, by the file's loop count and
// Loop; 0 stands for "still running after 40 passes".
TEST(AnimationTimeline, PassesPlayedByLoopCountAndLoop) {
  struct Case {
    std::optional<int> loopCount;
    bool loop;
    int passes;
  };
  const Case cases[] = {
      {std::nullopt, false, 1}, {1, false, 1}, {2, false, 2}, {3, false, 3}, {0, false, 0},
      {std::nullopt, true, 0},  {2, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "loop count " << c.loopCount.value_or(-1) << " Loop " << c.loop);
    Harness h;
    h.gif->SetLoop(c.loop);
    h.gif->SetAnimate(true);
    ASSERT_TRUE(h.Load(ThreeFrames(c.loopCount)));
    h.Pump();
    Recorder r(h);
    // A pass is 150 ms after the first 10 ms tick.
    h.Advance(10 + 150 * 40 + 5);
    const int ticks = r.Count(true);
    if (c.passes == 0) {
      EXPECT_TRUE(h.gif->FTimer->Enabled());
      EXPECT_EQ(ticks, 1 + 3 * 40);
    } else {
      EXPECT_FALSE(h.gif->FTimer->Enabled());
      EXPECT_EQ(ticks, 3 * c.passes);  // the first tick only schedules
      EXPECT_EQ(h.gif->CurrentFrame(), 4);
      EXPECT_EQ(h.gif->FIteration, c.passes + 1);
    }
    EXPECT_EQ(r.Count(false), ticks);
  }
}

TEST(AnimationTimeline, ZeroDelayFramesRunAtTheTimerMinimum) {
  GifRecipe recipe = ThreeFrames(0);
  for (FrameRecipe& f : recipe.frames) f.delayCs = 0;
  Harness h;
  h.gif->SetAnimate(true);
  ASSERT_TRUE(h.Load(recipe));
  h.Pump();
  Recorder r(h);
  h.Advance(105);
  const std::vector<Event> changes = r.Changes();
  ASSERT_EQ(changes.size(), 10u);
  for (std::size_t i = 0; i < changes.size(); ++i) {
    EXPECT_EQ(changes[i].time, 10 * (i + 1));
    EXPECT_EQ(changes[i].interval, 1u);  // a delay of 0 is 1 ms
  }
}

}  // namespace
}  // namespace gif_test
