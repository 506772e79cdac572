// The message loop: posted messages and input first, then paints, then
// timer ticks; ticks coalesce, never overlap and keep the 10 ms minimum.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/application.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "tests/vcl/vcl_fixture.h"

namespace vcl_tests {
namespace {

class MessageLoop : public VclTest {
 protected:
  // A running timer that logs `label` and the moment of each tick.
  vcl::TTimer* NewTimer(unsigned interval, std::string label = "tick") {
    auto* timer = vcl::Create<vcl::TTimer>(vcl::Application);
    timer->SetInterval(interval);
    timer->OnTimer = [this, label](vcl::TObject*) {
      log.push_back(label);
      moments.push_back(Now());
    };
    return timer;
  }
  std::vector<std::string> log;
  std::vector<std::uint64_t> moments;
};

TEST_F(MessageLoop, PostedMessagesThenPaintThenTimerTicks) {
  vcl::TForm* form = app().NewForm(20, 20);
  TProbe* probe = AddProbe(form, {0, 0, 10, 10});
  probe->log = &log;
  vcl::Application->ProcessMessages();
  log.clear();

  // Queued in the opposite order to the one they must come in.
  NewTimer(10);
  backend().SpendTime(10);
  probe->Invalidate();
  vcl::Application->Post([this] { log.push_back("posted"); });
  vcl::Application->ProcessMessages();
  EXPECT_EQ(log, (std::vector<std::string>{"posted", "paint probe", "tick"}));
}

TEST_F(MessageLoop, WhatATickQueuesComesBeforeTheNextTick) {
  vcl::TForm* form = app().NewForm(20, 20);
  TProbe* probe = AddProbe(form, {0, 0, 10, 10});
  probe->log = &log;
  vcl::Application->ProcessMessages();
  log.clear();

  vcl::TTimer* first = NewTimer(10, "first");
  NewTimer(10, "second");
  first->OnTimer = [&](vcl::TObject*) {
    log.push_back("first");
    vcl::Application->Post([&] { log.push_back("posted"); });
    probe->Invalidate();
  };
  backend().AdvanceTime(10);
  EXPECT_EQ(log, (std::vector<std::string>{"first", "posted", "paint probe", "second"}));
}

TEST_F(MessageLoop, TicksCoalesceToOnePendingPerTimer) {
  NewTimer(10);
  // Ten periods pass while the loop is busy elsewhere.
  backend().SpendTime(100);
  vcl::Application->ProcessMessages();
  EXPECT_EQ(moments, (std::vector<std::uint64_t>{100}));
  // The period runs from that tick on.
  backend().AdvanceTime(25);
  EXPECT_EQ(moments, (std::vector<std::uint64_t>{100, 110, 120}));
}

struct IntervalCase {
  unsigned interval;
  std::vector<std::uint64_t> ticks;  // in the first 40 ms
};

class TimerInterval : public MessageLoop, public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(TimerInterval, TicksAtTheIntervalButNoFasterThan10Ms) {
  vcl::TTimer* timer = NewTimer(GetParam().interval);
  EXPECT_EQ(timer->Interval(), GetParam().interval);  // stored as given
  backend().AdvanceTime(40);
  EXPECT_EQ(moments, GetParam().ticks);
}

INSTANTIATE_TEST_SUITE_P(Intervals, TimerInterval,
                         ::testing::Values(IntervalCase{1, {10, 20, 30, 40}},
                                           IntervalCase{9, {10, 20, 30, 40}},
                                           IntervalCase{10, {10, 20, 30, 40}},
                                           IntervalCase{11, {11, 22, 33}}, IntervalCase{25, {25}},
                                           IntervalCase{0, {}}));

struct RestartCase {
  const char* name;
  // Done at 60 ms to a running 100 ms timer.
  std::function<void(vcl::TTimer&, headless::THeadlessBackend&)> change;
  std::uint64_t firstTick;
};

class TimerRestart : public MessageLoop, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(TimerRestart, ANewValueRestartsThePeriodTheSameValueChangesNothing) {
  vcl::TTimer* timer = NewTimer(100);
  backend().AdvanceTime(60);
  GetParam().change(*timer, backend());
  backend().AdvanceTime(200);
  ASSERT_FALSE(moments.empty());
  EXPECT_EQ(moments.front(), GetParam().firstTick);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, TimerRestart,
    ::testing::Values(
        RestartCase{"NewInterval", [](vcl::TTimer& t, auto&) { t.SetInterval(50); }, 110},
        RestartCase{"SameInterval", [](vcl::TTimer& t, auto&) { t.SetInterval(100); }, 100},
        RestartCase{"ShortInterval", [](vcl::TTimer& t, auto&) { t.SetInterval(1); }, 70},
        RestartCase{"DisabledAndEnabled",
                    [](vcl::TTimer& t, headless::THeadlessBackend& b) {
                      t.SetEnabled(false);
                      b.AdvanceTime(100);
                      t.SetEnabled(true);
                    },
                    260},
        RestartCase{"EnabledAgain", [](vcl::TTimer& t, auto&) { t.SetEnabled(true); }, 100}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MessageLoop, ProcessMessagesReturnsWhenTimerHandlersAreSlow) {
  // Each handler takes longer than both periods, so on a clock that runs
  // there is always a tick due again.
  NewTimer(10, "first")->OnTimer = [&](vcl::TObject*) {
    log.push_back("first");
    backend().SpendTime(50);
  };
  NewTimer(15, "second")->OnTimer = [&](vcl::TObject*) {
    log.push_back("second");
    backend().SpendTime(50);
  };
  backend().SpendTime(15);
  vcl::Application->ProcessMessages();
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
}

TEST_F(MessageLoop, AdvanceTimeEndsAndKeepsTheClockMonotonicWithSlowHandlers) {
  NewTimer(10)->OnTimer = [&](vcl::TObject*) {
    moments.push_back(Now());
    backend().SpendTime(30);
  };
  backend().AdvanceTime(100);
  EXPECT_GE(Now(), 100u);
  EXPECT_EQ(moments, (std::vector<std::uint64_t>{10, 40, 70, 100}));
  std::uint64_t before = Now();
  backend().AdvanceTime(0);
  EXPECT_GE(Now(), before);
}

TEST_F(MessageLoop, TicksOfOneTimerNeverOverlap) {
  // The handler runs a nested loop through several of its own periods; the
  // timer must not tick inside its own handler, while another one goes on.
  int depth = 0;
  int deepest = 0;
  int nested = 0;
  vcl::TTimer* outer = NewTimer(10);
  outer->OnTimer = [&](vcl::TObject*) {
    ++depth;
    deepest = std::max(deepest, depth);
    if (depth == 1 && moments.empty()) {
      moments.push_back(Now());
      backend().AdvanceTime(50);
    }
    --depth;
  };
  NewTimer(10, "other")->OnTimer = [&](vcl::TObject*) { nested += depth; };
  backend().AdvanceTime(10);
  EXPECT_EQ(deepest, 1);
  EXPECT_EQ(nested, 6);  // at 10, 20, ... 60
}

TEST_F(MessageLoop, HandlerMayFreeItsOwnTimer) {
  vcl::TTimer* timer = NewTimer(10);
  int ticks = 0;
  timer->OnTimer = [&ticks, timer](vcl::TObject* sender) {
    ++ticks;
    EXPECT_EQ(sender, timer);
    vcl::Free(timer);
  };
  backend().AdvanceTime(50);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(vcl::Application->ComponentCount(), 0);
  EXPECT_FALSE(vcl::Application->NextTimerDue());
}

}  // namespace
}  // namespace vcl_tests
