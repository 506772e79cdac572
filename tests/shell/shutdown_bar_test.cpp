// The shutdown bar shown modally from the GIF window: what each button asks
// of the session manager, when the bar hides, and where it reopens.
#include "tests/shell/program_fixture.h"

namespace shell_tests {
namespace {

struct Request {
  const char* button;
  std::vector<unsigned> flags;  // what ExitWindowsEx received
  bool barStays;
};

class ShutdownButtonTest : public ProgramTest, public ::testing::WithParamInterface<Request> {
 protected:
  vcl::TButton* Button(const std::string& name) {
    for (vcl::TButton* b : {Form1->Button1, Form1->Button2, Form1->Button3, Form1->Button4})
      if (b->Name() == name) return b;
    ADD_FAILURE() << name;
    return Form1->Button1;
  }
};

TEST_P(ShutdownButtonTest, AsksTheSessionManagerAndHidesOnlyForLogOffAndX) {
  const Request& r = GetParam();
  bool gifEnabledMeanwhile = true, barShownMeanwhile = false, barShownAfter = false;
  backend().idleActions.push_back([&] {
    gifEnabledMeanwhile = window(Form2).enabled;
    barShownMeanwhile = window(Form1).visible;
    Button(r.button)->Click();
  });
  backend().idleActions.push_back([&] {
    // Reached only while the bar is still up.
    barShownAfter = window(Form1).visible;
    Form1->Button1->Click();
  });
  ChooseFromMenu(kShutdownMenu);
  vcl::Application->ProcessMessages();

  EXPECT_FALSE(gifEnabledMeanwhile);
  EXPECT_TRUE(barShownMeanwhile);
  EXPECT_EQ(backend().exitRequests, r.flags);
  EXPECT_EQ(barShownAfter, r.barStays);
  EXPECT_FALSE(window(Form1).visible);
  EXPECT_TRUE(window(Form2).enabled);
  // The unused second action of the buttons that hide the bar at once.
  EXPECT_EQ(backend().idleActions.size(), r.barStays ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Buttons, ShutdownButtonTest,
                         ::testing::Values(Request{"Button1", {}, false},   // X
                                           Request{"Button3", {0}, false},  // LogOff
                                           Request{"Button4", {2}, true},   // Reboot
                                           Request{"Button2", {1}, true}),  // Shutdown
                         [](const auto& info) { return std::string(info.param.button); });

TEST_F(ProgramTest, RefusedRequestIsNotReportedAndTheBarStays) {
  backend().exitResult = false;
  bool shownAfterRefusal = false;
  backend().idleActions.push_back([&] { Form1->Button2->Click(); });
  backend().idleActions.push_back([&] {
    shownAfterRefusal = window(Form1).visible;
    Form1->Button1->Click();
  });
  Form2->BitBtn1->Click();
  EXPECT_TRUE(shownAfterRefusal);
  EXPECT_TRUE(backend().errorBoxes.empty());
}

TEST_F(ProgramTest, BarReopensWhereItWasDragged) {
  backend().idleActions.push_back([&] {
    Form1->SurfaceMouseDown(vcl::TMouseButton::mbLeft, 3, 3);  // on the bevels
    Form1->WindowMoved(300, 200);                              // the window manager moved it
    Form1->Button1->Click();
  });
  RECT reopened{};
  backend().idleActions.push_back([&] {
    reopened = window(Form1).bounds;
    Form1->Button1->Click();
  });
  Form2->BitBtn1->Click();
  ASSERT_EQ(backend().moves.size(), 1u);
  EXPECT_EQ(backend().moves[0].first, Form1);
  Form2->BitBtn1->Click();
  EXPECT_EQ(reopened.left, 300);
  EXPECT_EQ(reopened.top, 200);
  EXPECT_EQ(reopened.right, 568);
  EXPECT_EQ(reopened.bottom, 249);
}

}  // namespace
}  // namespace shell_tests
