// Start-up: no taskbar entry, the title, the main form, both windows placed
// and hidden until the message loop shows the GIF window.
#include "tests/shell/program_fixture.h"

namespace shell_tests {
namespace {

TEST_F(ProgramTest, StartsOffTheTaskbarWithBothWindowsHidden) {
  EXPECT_TRUE(backend().applicationHidden_);
  EXPECT_EQ(vcl::Application->Title(), "Vantorel");
  EXPECT_EQ(vcl::Application->MainForm(), Form2);
  EXPECT_FALSE(window(Form2).visible);
  EXPECT_FALSE(window(Form1).visible);
  EXPECT_EQ(Form1->Caption(), "Shutdown");
}

TEST_F(ProgramTest, RunShowsOnlyTheGifWindowAndCloseEndsIt) {
  // Both flags start at the opposite of what is expected, so the test also fails if the idle
  // action is not run.
  bool gifShown = false, barShown = true;
  backend().idleActions.push_back([&] {
    gifShown = window(Form2).visible;
    barShown = window(Form1).visible;
    // Chosen from within the loop, because Run has to end before the checks after it can be
    // reached.
    ChooseFromMenu(kClose);
  });
  vcl::Application->Run();
  EXPECT_TRUE(gifShown);
  EXPECT_FALSE(barShown);
  EXPECT_TRUE(vcl::Application->Terminated());
}

// Edges are screen coordinates. In both cases below the GIF window is 104 x 71 at the left edge,
// the bar is 268 x 49 and ends 250 pixels from the right (1024 - 774, 1920 - 1670), and both end
// 30 above the bottom.
struct Placement {
  int screenWidth, screenHeight;
  RECT gifWindow, bar;
};

// Not built on ProgramTest, whose app is fixed at 1024 x 768.
class PlacementTest : public ::testing::TestWithParam<Placement> {};

// Placed from the whole screen's size, once, when each window is created.
TEST_P(PlacementTest, PlacesBothWindowsAboveTheBottomEdge) {
  const Placement& p = GetParam();
  // The screen must exist before CreateProgram, as the windows take their places from its size.
  testing_support::HeadlessApp app(p.screenWidth, p.screenHeight);
  CreateProgram();
  const headless::WindowState* gif = app.backend().Window(Form2);
  const headless::WindowState* bar = app.backend().Window(Form1);
  ASSERT_TRUE(gif && bar);
  EXPECT_EQ(gif->bounds.left, p.gifWindow.left);
  EXPECT_EQ(gif->bounds.top, p.gifWindow.top);
  EXPECT_EQ(gif->bounds.right, p.gifWindow.right);
  EXPECT_EQ(gif->bounds.bottom, p.gifWindow.bottom);
  EXPECT_EQ(bar->bounds.left, p.bar.left);
  EXPECT_EQ(bar->bounds.top, p.bar.top);
  EXPECT_EQ(bar->bounds.right, p.bar.right);
  EXPECT_EQ(bar->bounds.bottom, p.bar.bottom);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, PlacementTest,
    ::testing::Values(Placement{1024, 768, {0, 667, 104, 738}, {506, 689, 774, 738}},
                      Placement{1920, 1080, {0, 979, 104, 1050}, {1402, 1001, 1670, 1050}}));

}  // namespace
}  // namespace shell_tests
