// Dragging: a left press anywhere on a window's surface (the GIF control,
// the margins, the bevels) starts a window move; other buttons do not, and
// neither does the GIF window while the bar is up.
#include "tests/shell/program_fixture.h"

namespace shell_tests {
namespace {

struct Press {
  const char* where;
  bool onBar;
  int x, y;
};

class DragTest : public ProgramTest, public ::testing::WithParamInterface<Press> {};

TEST_P(DragTest, LeftPressStartsAMoveAtThatScreenPoint) {
  const Press& p = GetParam();
  vcl::TCustomForm* form = p.onBar ? static_cast<vcl::TCustomForm*>(Form1) : Form2;
  form->SurfaceMouseDown(vcl::TMouseButton::mbRight, p.x, p.y);
  form->SurfaceMouseUp(vcl::TMouseButton::mbRight, p.x, p.y);
  EXPECT_TRUE(backend().moves.empty());
  EXPECT_TRUE(backend().menusShown.empty());
  form->SurfaceMouseDown(vcl::TMouseButton::mbLeft, p.x, p.y);
  ASSERT_EQ(backend().moves.size(), 1u);
  EXPECT_EQ(backend().moves[0].first, form);
  EXPECT_EQ(backend().moves[0].second.x, form->Left() + p.x);
  EXPECT_EQ(backend().moves[0].second.y, form->Top() + p.y);
}

INSTANTIATE_TEST_SUITE_P(
    Points, DragTest,
    ::testing::Values(Press{"GifControl", false, 50, 20}, Press{"RightStrip", false, 103, 30},
                      Press{"BottomStrip", false, 10, 70}, Press{"Frame", true, 1, 1},
                      Press{"RaisedPanel", true, 8, 8}, Press{"BetweenButtons", true, 100, 25}),
    [](const auto& info) { return std::string(info.param.where); });

TEST_F(ProgramTest, GifWindowDoesNotMoveWhileTheBarIsUp) {
  std::size_t movesMeanwhile = 99;
  backend().idleActions.push_back([&] {
    Form2->SurfaceMouseDown(vcl::TMouseButton::mbLeft, 50, 20);
    movesMeanwhile = backend().moves.size();
    Form1->Button1->Click();
  });
  Form2->BitBtn1->Click();
  EXPECT_EQ(movesMeanwhile, 0u);
  Form2->SurfaceMouseDown(vcl::TMouseButton::mbLeft, 50, 20);
  EXPECT_EQ(backend().moves.size(), 1u);
}

}  // namespace
}  // namespace shell_tests
