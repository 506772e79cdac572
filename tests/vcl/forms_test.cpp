// Forms: the modal loop, Close, hit testing of presses on the surface and
// popup menus on right clicks.
#include <string>
#include <vector>

#include "platform/user32/user32.h"
#include "platform/vcl/application.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/sysutils.h"
#include "tests/vcl/vcl_fixture.h"

namespace vcl_tests {
namespace {

// A form whose hit test answers `answer` (the inherited one when -1) and
// records the points it was asked about.
class THitForm : public vcl::TForm {
 public:
  using TForm::TForm;
  int answer = -1;
  std::vector<POINT> asked;
  // The point is recorded before the answer is chosen, so a scripted answer leaves the same trace
  // as the inherited one.
  void WMNCHitTest(vcl::TWMNCHitTest& message) override {
    asked.push_back({message.XPos, message.YPos});
    if (answer < 0) {
      TForm::WMNCHitTest(message);
    } else {
      message.Result = answer;
    }
  }
};

class Forms : public VclTest {
 protected:
  // Creates a form through the application, which makes the first one created its main form; tests
  // therefore depend on the order of their calls. The bounds are edges, not a size: {50, 60, 90,
  // 100} gives a 40 by 40 form at (50, 60). The form is not shown.
  template <class T = vcl::TForm>
  T* CreateForm(RECT bounds) {
    T* form = nullptr;
    vcl::Application->CreateForm(form);
    form->SetBorderStyle(vcl::TFormBorderStyle::bsNone);
    form->SetBounds(bounds.left, bounds.top, bounds.right - bounds.left,
                    bounds.bottom - bounds.top);
    return form;
  }
  // The backend must already have a state for this form, since the result is dereferenced.
  const headless::WindowState& Window(const vcl::TCustomForm* form) {
    return *backend().Window(form);
  }
};

// ShowModal blocks, so everything to be seen during the modal loop is arranged beforehand: a timer
// on the main form ticks inside the loop, its fifth tick queues an idle action, and that action
// checks the state and clicks the button that closes the dialog.
TEST_F(Forms, ShowModalDisablesTheOthersRunsTimersAndReturnsOnClose) {
  auto* main = CreateForm<THitForm>({0, 0, 104, 71});
  vcl::TForm* dialog = CreateForm({0, 0, 200, 40});
  vcl::TForm* bystander = CreateForm({300, 0, 320, 20});
  bystander->Show();
  main->Show();
  const std::vector<vcl::TCustomForm*> others{main, bystander};
  auto* button = vcl::Create<vcl::TButton>(dialog);
  button->SetParent(dialog);
  button->OnClick = [&](vcl::TObject*) { dialog->Close(); };
  int ticks = 0;
  auto* timer = vcl::Create<vcl::TTimer>(main);
  timer->SetInterval(10);
  bool checked = false;
  timer->OnTimer = [&](vcl::TObject*) {
    if (++ticks != 5) return;
    // The user acts once the animation has run a while.
    backend().idleActions.push_back([&] {
      // Lets the test tell, after ShowModal returns, that these checks really ran.
      checked = true;
      EXPECT_TRUE(dialog->Modal());
      EXPECT_TRUE(Window(dialog).visible);
      EXPECT_TRUE(Window(dialog).enabled);
      for (const vcl::TCustomForm* other : others) {
        EXPECT_FALSE(other->Enabled());
        EXPECT_FALSE(Window(other).enabled);
      }
      // The main form is disabled by the modal loop, so the press must be dropped before its hit
      // test is asked.
      main->SurfaceMouseDown(vcl::TMouseButton::mbLeft, 5, 5);
      EXPECT_TRUE(main->asked.empty()) << "a disabled form took input";
      button->Click();
    });
  };

  // Close without a modal result set counts as cancelling.
  EXPECT_EQ(dialog->ShowModal(), vcl::mrCancel);
  EXPECT_TRUE(checked);
  // The loop ends before a sixth tick, and five ticks of 10 ms put the clock at 50.
  EXPECT_EQ(ticks, 5);
  EXPECT_EQ(Now(), 50u);
  EXPECT_FALSE(dialog->Visible());
  EXPECT_FALSE(dialog->Modal());
  EXPECT_FALSE(Window(dialog).visible);
  for (const vcl::TCustomForm* other : others) {
    EXPECT_TRUE(other->Enabled());
    EXPECT_TRUE(Window(other).enabled);
  }
  // The animation goes on after the modal loop.
  backend().AdvanceTime(20);
  // 20 ms more at an interval of 10 adds two ticks: 5 + 2 = 7.
  EXPECT_EQ(ticks, 7);

  // Shown again, it runs a fresh modal loop, ended by a button's result.
  auto* ok = vcl::Create<vcl::TButton>(dialog);
  ok->SetParent(dialog);
  // The button has no OnClick: its modal result alone ends the loop and becomes what ShowModal
  // returns.
  ok->SetModalResult(vcl::mrOk);
  backend().idleActions.push_back([&] { ok->Click(); });
  EXPECT_EQ(dialog->ShowModal(), vcl::mrOk);
  EXPECT_FALSE(dialog->Visible());
  dialog->Show();
  // A form that is already visible cannot be shown modally.
  EXPECT_THROW(dialog->ShowModal(), vcl::EInvalidOperation);
}

TEST_F(Forms, ExceptionFromInputInAModalLoopIsHandledAndTheLoopGoesOn) {
  vcl::Application->SetTitle("Vantorel");
  CreateForm({0, 0, 50, 50})->Show();
  vcl::TForm* dialog = CreateForm({0, 0, 20, 20});
  // The actions run in order. The first raises an ordinary exception, the second a silent abort,
  // and the third closes the dialog. If either of the first two broke the loop, the third would
  // not end it with mrCancel.
  backend().idleActions.push_back([] { throw vcl::Exception("clicked wrong"); });
  backend().idleActions.push_back([] { vcl::Abort(); });
  backend().idleActions.push_back([&] { dialog->Close(); });
  EXPECT_EQ(dialog->ShowModal(), vcl::mrCancel);
  // One box only: the abort shows none.
  EXPECT_EQ(backend().errorBoxes,
            (std::vector<std::pair<std::string, std::string>>{{"Vantorel", "clicked wrong"}}));
}

TEST_F(Forms, CloseOnTheMainFormEndsRunOnAnotherFormHidesIt) {
  // Created first, so this is the main form, and closing it ends Run.
  vcl::TForm* main = CreateForm({0, 0, 104, 71});
  vcl::TForm* other = CreateForm({0, 0, 30, 30});
  other->Show();
  // The other form goes first, while Run is still going, to show that closing it only hides it.
  backend().idleActions.push_back([&] {
    EXPECT_TRUE(Window(main).visible);
    other->Close();
    EXPECT_FALSE(vcl::Application->Terminated());
    EXPECT_FALSE(Window(other).visible);
  });
  backend().idleActions.push_back([&] { main->Close(); });
  vcl::Application->Run();
  EXPECT_TRUE(vcl::Application->Terminated());
  // Both actions were consumed, so Run did not end before the main form was closed.
  EXPECT_TRUE(backend().idleActions.empty());
}

// The hit test's scripted answer, whether the form is enabled, and which of three effects the
// press must have: the form is asked, a window move starts, the control is pressed.
struct HitCase {
  const char* name;
  int answer;  // -1: the inherited one
  bool enabled;
  bool asked;
  bool moved;
  bool controlPressed;
};

class HitTest : public Forms, public ::testing::WithParamInterface<HitCase> {};

TEST_P(HitTest, PressOnTheSurfaceAsksTheFormsHitTest) {
  const HitCase& c = GetParam();
  // The form's origin is (50, 60), so a press at (5, 6) on the surface is (55, 66) on the screen.
  auto* form = CreateForm<THitForm>({50, 60, 90, 100});
  form->Show();
  form->answer = c.answer;
  form->SetEnabled(c.enabled);
  TProbe* probe = AddProbe(form, {0, 0, 20, 20});
  std::vector<POINT> pressed;
  probe->OnMouseDown = [&](vcl::TObject*, vcl::TMouseButton, int x, int y) {
    pressed.push_back({x, y});
  };

  form->SurfaceMouseDown(vcl::TMouseButton::mbLeft, 5, 6);
  // ASSERT rather than EXPECT, because the element is read just below; the later size checks do
  // the same.
  ASSERT_EQ(form->asked.size(), c.asked ? 1u : 0u);
  if (c.asked) {
    EXPECT_EQ(form->asked[0].x, 55);  // screen coordinates
    EXPECT_EQ(form->asked[0].y, 66);
  }
  // HTCAPTION turns the press into a window move, begun at the same screen point, and the control
  // under it gets nothing.
  ASSERT_EQ(backend().moves.size(), c.moved ? 1u : 0u);
  if (c.moved) {
    EXPECT_EQ(backend().moves[0].first, form);
    EXPECT_EQ(backend().moves[0].second.x, 55);
    EXPECT_EQ(backend().moves[0].second.y, 66);
  }
  ASSERT_EQ(pressed.size(), c.controlPressed ? 1u : 0u);
  if (c.controlPressed) {
    // The probe sits at the form's origin, so its own coordinates equal those of the surface.
    EXPECT_EQ(pressed[0].x, 5);
    EXPECT_EQ(pressed[0].y, 6);
  }
}

// The disabled case also answers HTCAPTION, so a form that was wrongly asked would show up as a
// move as well.
INSTANTIATE_TEST_SUITE_P(Answers, HitTest,
                         ::testing::Values(HitCase{"Inherited", -1, true, true, false, true},
                                           HitCase{"Client", HTCLIENT, true, true, false, true},
                                           HitCase{"Caption", HTCAPTION, true, true, true, false},
                                           HitCase{"Disabled", HTCAPTION, false, false, false,
                                                   false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Forms, InheritedHitTestAnswersClient) {
  vcl::TForm* form = CreateForm({0, 0, 10, 10});
  vcl::TWMNCHitTest hit;
  // Dispatch picks the handler by message number, so it has to be set by hand here.
  hit.Msg = vcl::WM_NCHITTEST;
  form->Dispatch(hit);
  EXPECT_EQ(hit.Result, HTCLIENT);
}

// The item the user picks and the captions whose OnClick must run as a result; an empty list means
// no command.
struct MenuCase {
  int answer;  // item index, -1 dismisses
  std::vector<std::string> clicked;
};

class PopupMenu : public Forms, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(PopupMenu, RightClickOpensTheControlsMenuAndTheChoiceRunsFromTheLoop) {
  vcl::TForm* form = CreateForm({0, 0, 60, 60});
  form->Show();
  TProbe* probe = AddProbe(form, {10, 10, 30, 30});
  auto* menu = vcl::Create<vcl::TPopupMenu>(form);
  std::vector<std::string> clicked;
  for (const char* caption : {"&Open", "-", "&Stop", "E&xit"}) {
    auto* item = vcl::Create<vcl::TMenuItem>(form);
    item->SetCaption(caption);
    // The caption is captured by value because the loop variable changes with each item, while the
    // list is shared by reference.
    item->OnClick = [&clicked, caption](vcl::TObject*) { clicked.push_back(caption); };
    menu->Add(item);
  }
  // Index 2 is "&Stop", counting the separator at index 1.
  menu->Items(2)->SetEnabled(false);
  probe->SetPopupMenu(menu);
  // Queued before the click, because the menu takes its answer as it opens.
  backend().menuAnswers.push_back(GetParam().answer);

  // (15, 15) lies inside the probe. The press and release together must open one menu, not two.
  form->SurfaceMouseDown(vcl::TMouseButton::mbRight, 15, 15);
  form->SurfaceMouseUp(vcl::TMouseButton::mbRight, 15, 15);
  ASSERT_EQ(backend().menusShown.size(), 1u);
  EXPECT_EQ(backend().menusShown[0], (std::vector<std::string>{"&Open", "-", "&Stop", "E&xit"}));
  EXPECT_TRUE(clicked.empty()) << "the command ran inside the menu";
  // The chosen command waits in the queue until messages are processed, so only now may the
  // handler have run.
  vcl::Application->ProcessMessages();
  EXPECT_EQ(clicked, GetParam().clicked);

  // Outside the control, on a form without a menu, nothing opens.
  form->SurfaceMouseUp(vcl::TMouseButton::mbRight, 50, 50);
  EXPECT_EQ(backend().menusShown.size(), 1u);
}

// Items 0 and 3 run their commands. Dismissing, the separator and the disabled item run nothing,
// though each item has an OnClick.
INSTANTIATE_TEST_SUITE_P(Answers, PopupMenu,
                         ::testing::Values(MenuCase{0, {"&Open"}}, MenuCase{3, {"E&xit"}},
                                           MenuCase{-1, {}}, MenuCase{1, {}},  // separator
                                           MenuCase{2, {}}));                  // disabled

}  // namespace
}  // namespace vcl_tests
