// Animate, Loop, Speed and CurrentFrame while the animation is idle, running
// or finished, on the virtual clock.
#include <gtest/gtest.h>

#include "tests/gif_control/animation_recorder.h"

namespace gif_test {
namespace {

// Frames 1 and 2 stay in place; frame 3 covers the picture and is disposed
// to background, so disposing it is seen even when it is not on screen.
GifRecipe KeepThenClear() {
  GifRecipe recipe = ThreeFrames(0);
  recipe.frames[0].disposal = 1;
  recipe.frames[1].disposal = 1;
  recipe.frames[2] = SolidFrame(0, 0, 3, 1, 3);
  recipe.frames[2].disposal = 2;
  recipe.frames[2].delayCs = 7;
  return recipe;
}

struct Running {
  Harness h{104, 71, vcl::clWhite};
  explicit Running(const GifRecipe& recipe, bool animate = true) {
    h.gif->SetAnimate(animate);
    EXPECT_TRUE(h.Load(recipe));
    h.Pump();
  }
  TGIFImage& g() { return *h.gif; }
  std::string Picture() { return Letters(Composite(*h.gif)); }
  std::string Screen() { return Letters(h.ControlPixels()).substr(0, 3); }
  // Runs the clock to `t` ms after the load.
  void To(std::uint64_t t) { h.Advance(t - h.Now()); }
};

TEST(AnimationStates, IdleRunningFinished) {
  Running s(ThreeFrames(std::nullopt), false);
  Recorder r(s.h);
  // Idle after a load with Animate off: nothing moves.
  s.To(500);
  EXPECT_FALSE(s.g().FTimer->Enabled());
  EXPECT_EQ(r.events.size(), 0u);
  // Running.
  s.g().SetAnimate(true);
  EXPECT_TRUE(s.g().FTimer->Enabled());
  s.To(1000);
  // Finished after the one pass of a file without a looping extension.
  EXPECT_FALSE(s.g().FTimer->Enabled());
  EXPECT_TRUE(s.g().Animate());
  EXPECT_EQ(s.g().CurrentFrame(), 4);
  EXPECT_EQ(s.g().FIteration, 2);
  // Uncovering it repaints the last frame and leaves it stopped.
  s.g().Invalidate();
  s.h.Pump();
  EXPECT_FALSE(s.g().FTimer->Enabled());
  EXPECT_EQ(s.Screen(), "kkb");
  // Animate off: frame 1 drawn, idle.
  r.Clear();
  s.g().SetAnimate(false);
  s.h.Pump();
  EXPECT_EQ(s.Screen(), "rkk");
  EXPECT_EQ(s.g().CurrentFrame(), 1);
  EXPECT_FALSE(s.g().FTimer->Enabled());
  EXPECT_EQ(r.events.size(), 0u);  // Animate fires no event
  // A new load while running: idle until the next paint starts it again.
  s.g().SetAnimate(true);
  s.To(1100);
  ASSERT_TRUE(s.h.Load(ThreeFrames(std::nullopt)));
  EXPECT_FALSE(s.g().FTimer->Enabled());
  EXPECT_EQ(s.g().CurrentFrame(), 1);
  s.h.Pump();
  EXPECT_TRUE(s.g().FTimer->Enabled());
}

TEST(AnimationStates, AFileWithOneFrameNeverRuns) {
  GifRecipe recipe = ThreeFrames(0);
  recipe.frames.resize(1);
  Running s(recipe);
  Recorder r(s.h);
  s.g().SetSpeed(300);
  s.g().SetLoop(true);
  s.g().SetAnimate(false);
  s.g().SetAnimate(true);
  s.To(1000);
  EXPECT_FALSE(s.g().FTimer->Enabled());
  EXPECT_TRUE(s.g().Animate());
  EXPECT_EQ(r.events.size(), 0u);
  EXPECT_EQ(s.Screen(), "rkk");
}

TEST(AnimateSetter, OffAndOnAgainStartsTheCountOfPassesAfresh) {
  Running s(ThreeFrames(2));
  s.To(100);  // pass 1 played
  ASSERT_EQ(s.g().FIteration, 2);
  s.g().SetAnimate(false);
  EXPECT_EQ(s.g().FIteration, 1);
  s.g().SetAnimate(true);
  Recorder r(s.h);
  s.To(2000);
  // Two whole passes again: 3 ticks each, the first drawing frame 1.
  EXPECT_EQ(r.Count(true), 6);
  EXPECT_EQ(s.g().FIteration, 3);
}

TEST(AnimateSetter, OnAfterALoadShowsFrameOneForTwiceItsInterval) {
  Running s(ThreeFrames(0), false);
  s.To(500);
  Recorder r(s.h);
  s.g().SetAnimate(true);
  EXPECT_EQ(s.g().FTimer->Interval(), 30u);
  s.To(600);
  const std::vector<Event> changes = r.Changes();
  ASSERT_GE(changes.size(), 2u);
  EXPECT_EQ(changes[0].time, 530u);
  EXPECT_EQ(changes[0].screen, "rkk");  // only schedules
  EXPECT_EQ(changes[1].time, 560u);
  EXPECT_EQ(changes[1].screen, "kgk");
}

TEST(AnimateSetter, OffInMidPassDrawsFrameOne) {
  Running s(ThreeFrames(0));
  s.To(50);  // frame 2 on screen, frame 3 due
  ASSERT_EQ(s.g().CurrentFrame(), 3);
  Recorder r(s.h);
  s.g().SetAnimate(false);
  // Frame 2 is disposed (its pixel goes black) and frame 1 drawn.
  EXPECT_EQ(s.Picture(), "rkk");
  EXPECT_EQ(s.g().CurrentFrame(), 1);
  EXPECT_FALSE(s.g().FTimer->Enabled());
  EXPECT_TRUE(s.h.form->HasUpdate());  // invalidated, not painted at once
  EXPECT_EQ(s.Screen(), "kgk");
  s.h.Pump();
  EXPECT_EQ(s.Screen(), "rkk");
  s.To(1000);
  EXPECT_EQ(r.events.size(), 0u);
}

TEST(AnimateSetter, OffWhileAtFrameOneLeavesTheLastFrame) {
  Running s(ThreeFrames(0));
  s.To(100);  // frame 3 on screen, frame 1 due
  ASSERT_EQ(s.g().CurrentFrame(), 1);
  s.g().SetAnimate(false);
  s.h.Pump();
  EXPECT_EQ(s.Screen(), "kkb");
}

TEST(AnimateSetter, OnAgainDisposesTheLastFrameFirst) {
  Running s(KeepThenClear());
  s.To(50);  // "rg" on screen, frame 3 due
  s.g().SetAnimate(false);
  EXPECT_EQ(s.Picture(), "rgk");  // frame 2 stays in place, frame 1 drawn over
  s.To(100);
  s.g().SetAnimate(true);
  s.To(131);
  // The first tick disposes frame 3, which clears everything, then draws 1.
  EXPECT_EQ(s.Screen(), "rkk");
  EXPECT_EQ(s.g().CurrentFrame(), 2);
}

TEST(LoopSetter, OnAfterTheEndRestartsAfterFrameOnesInterval) {
  Running s(ThreeFrames(std::nullopt));
  s.To(300);
  ASSERT_FALSE(s.g().FTimer->Enabled());
  Recorder r(s.h);
  s.g().SetLoop(true);
  EXPECT_TRUE(s.g().FTimer->Enabled());
  EXPECT_EQ(s.g().CurrentFrame(), 1);
  EXPECT_EQ(s.g().FIteration, 1);
  EXPECT_EQ(s.g().FTimer->Interval(), 30u);
  s.To(329);
  EXPECT_EQ(s.Screen(), "kkb");  // the last frame stays until then
  s.To(331);
  EXPECT_EQ(s.Screen(), "rkk");
  EXPECT_EQ(s.g().CurrentFrame(), 2);
  s.To(5000);
  EXPECT_TRUE(s.g().FTimer->Enabled());
  EXPECT_EQ(r.events.front().time, 330u);
}

TEST(LoopSetter, OnBeforeTheEndOnlyStores) {
  Running t(ThreeFrames(std::nullopt), false);
  t.g().SetLoop(true);
  EXPECT_FALSE(t.g().FTimer->Enabled());
  EXPECT_EQ(t.g().CurrentFrame(), 1);
}

TEST(LoopSetter, OffInMidPassCountsThatPassAsTheFirst) {
  Harness h;
  h.gif->SetLoop(true);
  h.gif->SetAnimate(true);
  ASSERT_TRUE(h.Load(ThreeFrames(2)));
  h.Pump();
  h.Advance(500);  // in the fourth pass, frame 2 on screen
  ASSERT_EQ(h.gif->FIteration, 1);
  h.gif->SetLoop(false);
  Recorder r(h);
  h.Advance(1000);
  // The pass under way ends at 540 (pass 1), the next at 690 (pass 2).
  ASSERT_FALSE(r.events.empty());
  EXPECT_EQ(r.events.back().time, 690u);
  EXPECT_FALSE(h.gif->FTimer->Enabled());
  EXPECT_EQ(h.gif->FIteration, 3);
}

TEST(SpeedSetter, IntervalsScaleWithSpeed) {
  GifRecipe recipe = ThreeFrames(0);
  recipe.frames[0].delayCs = 10;     // 100 ms
  recipe.frames[1].delayCs = 0;      // 1 ms
  recipe.frames[2].delayCs = 65535;  // 655350 ms
  Harness h;
  ASSERT_TRUE(h.Load(recipe));
  struct Case {
    int speed;
    int stored;
    int intervals[3];
  };
  const Case cases[] = {
      {100, 100, {100, 1, 655350}},    {200, 200, {50, 1, 327675}},
      {50, 50, {200, 2, 1310700}},     {300, 300, {33, 1, 218450}},
      {1, 1, {10000, 100, 65535000}},  {0, 1, {10000, 100, 65535000}},
      {-7, 1, {10000, 100, 65535000}},
  };
  for (const Case& c : cases) {
    h.gif->SetSpeed(c.speed);
    EXPECT_EQ(h.gif->Speed(), c.stored) << c.speed;
    for (int k = 1; k <= 3; ++k)
      EXPECT_EQ(h.gif->FrameInterval(k), c.intervals[k - 1])
          << "speed " << c.speed << " frame " << k;
  }
}

TEST(SpeedSetter, ANewSpeedCutsTheShownFrameShort) {
  Running s(ThreeFrames(0));
  s.To(20);  // frame 1 on screen until 40
  Recorder r(s.h);
  s.g().SetSpeed(100);  // its own value: nothing
  EXPECT_EQ(s.g().FTimer->Interval(), 30u);
  s.g().SetSpeed(200);
  EXPECT_EQ(s.g().FTimer->Interval(), 1u);
  s.To(80);
  const std::vector<Event> changes = r.Changes();
  ASSERT_EQ(changes.size(), 2u);
  // 10 ms after the change (the timer minimum), then at half the pace.
  EXPECT_EQ(changes[0].time, 30u);
  EXPECT_EQ(changes[0].screen, "kgk");
  EXPECT_EQ(changes[0].interval, 25u);
  EXPECT_EQ(changes[1].time, 55u);
  EXPECT_EQ(changes[1].interval, 35u);
  // With the animation off the timer stays off and keeps its interval.
  s.g().SetAnimate(false);
  s.g().SetSpeed(50);
  EXPECT_FALSE(s.g().FTimer->Enabled());
  EXPECT_EQ(s.g().FTimer->Interval(), 35u);
}

TEST(CurrentFrameSetter, RefusedNumbersSetStatus4AndFireNothing) {
  {
    Harness empty;
    Recorder none(empty);
    empty.gif->SetCurrentFrame(1);  // nothing loaded (it reads 0)
    EXPECT_EQ(empty.gif->FStatus, gsFrameRange);
    EXPECT_EQ(empty.gif->CurrentFrame(), 0);
    EXPECT_EQ(none.events.size(), 0u);
  }

  Running s(ThreeFrames(0), false);
  Recorder r(s.h);
  for (int v : {0, 4, -1}) {
    s.g().FStatus = gsOk;
    s.g().SetCurrentFrame(v);
    EXPECT_EQ(s.g().FStatus, gsFrameRange) << v;
    EXPECT_EQ(s.g().CurrentFrame(), 1);
  }
  s.g().FStatus = gsOk;
  s.g().SetCurrentFrame(1);  // its own value
  EXPECT_EQ(s.g().FStatus, gsOk);
  EXPECT_EQ(s.Picture(), "rkk");
  EXPECT_EQ(r.events.size(), 0u);
}

TEST(CurrentFrameSetter, AJumpShowsTheFrameAtOnce) {
  Running s(ThreeFrames(0), false);
  Recorder r(s.h);
  s.g().SetCurrentFrame(3);
  // Painted at once, between one OnChanging and one OnChange.
  EXPECT_EQ(s.Screen(), "kkb");
  const std::vector<Event> events = {
      {false, 0, "rkk", "rkk", 1, 1, 1, false},
      {true, 0, "kkb", "kkb", 3, 1, 1, false},
  };
  EXPECT_EQ(r.events, events);
}

TEST(CurrentFrameSetter, AJumpDuringTheAnimation) {
  Running s(ThreeFrames(0));
  s.To(50);  // frame 2 on screen, frame 3 due
  Recorder r(s.h);
  s.g().SetCurrentFrame(1);
  // The frame due (3) is disposed, not the one on screen, and 1 is drawn.
  EXPECT_EQ(s.Screen(), "rgk");
  s.To(200);
  const std::vector<Event> changes = r.Changes();
  ASSERT_GE(changes.size(), 3u);
  // The next tick disposes the frame before 1 (the last) and draws 1 again;
  // then the animation goes on from frame 2.
  EXPECT_EQ(changes[1].time, 90u);
  EXPECT_EQ(changes[1].screen, "rgk");
  EXPECT_EQ(changes[1].current, 2);
  EXPECT_EQ(changes[2].time, 120u);
  EXPECT_EQ(changes[2].screen, "kgk");
}

TEST(CurrentFrameSetter, AJumpWhenFinishedDrawsTheFrameAndStaysFinished) {
  Running s(ThreeFrames(std::nullopt));
  s.To(300);
  ASSERT_EQ(s.g().CurrentFrame(), 4);
  s.g().FStatus = gsOk;
  s.g().SetCurrentFrame(2);
  EXPECT_EQ(s.g().FStatus, gsFrameRange);  // from disposing frame 4
  EXPECT_EQ(s.Screen(), "kgb");
  s.To(1000);
  EXPECT_FALSE(s.g().FTimer->Enabled());
  EXPECT_EQ(s.g().CurrentFrame(), 2);
}

}  // namespace
}  // namespace gif_test
