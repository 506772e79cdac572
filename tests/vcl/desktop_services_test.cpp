// What the program asks of the desktop directly: the screen size, hiding
// the application's window, ending the session.
#include "platform/user32/user32.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dialogs.h"
#include "tests/vcl/vcl_fixture.h"

namespace vcl_tests {
namespace {

using DesktopServices = VclTest;

// The size is read again after the backend changes it, so a Screen that cached its first answer
// would fail.
TEST_F(DesktopServices, ScreenIsTheBackendsWholeScreen) {
  EXPECT_EQ(vcl::Screen->Width(), 1024);
  EXPECT_EQ(vcl::Screen->Height(), 768);
  backend().SetScreenSize(1920, 1080);
  EXPECT_EQ(vcl::Screen->Width(), 1920);
  EXPECT_EQ(vcl::Screen->Height(), 1080);
}

TEST_F(DesktopServices, ShowWindowHidesOnlyTheApplicationsWindow) {
  // A window handle other than the application's is refused.
  EXPECT_FALSE(ShowWindow(HWND(std::uintptr_t{99}), SW_HIDE));
  EXPECT_TRUE(ShowWindow(vcl::Application->Handle(), SW_SHOW));
  EXPECT_FALSE(backend().applicationHidden_);
  EXPECT_TRUE(ShowWindow(vcl::Application->Handle(), SW_HIDE));
  EXPECT_TRUE(backend().applicationHidden_);
}

TEST_F(DesktopServices, ExitWindowsExPassesTheFlagsAndTheAnswer) {
  EXPECT_TRUE(ExitWindowsEx(EWX_LOGOFF, 0));
  EXPECT_TRUE(ExitWindowsEx(EWX_SHUTDOWN, 0));
  // The backend now refuses. The caller sees FALSE, yet the request is still recorded as the third
  // entry.
  backend().exitResult = false;
  EXPECT_FALSE(ExitWindowsEx(EWX_REBOOT, 0));
  EXPECT_EQ(backend().exitRequests, (std::vector<unsigned>{EWX_LOGOFF, EWX_SHUTDOWN, EWX_REBOOT}));
}

TEST_F(DesktopServices, OpenDialogTakesTheScriptedAnswers) {
  auto* dialog = vcl::Create<vcl::TOpenDialog>(vcl::Application);
  dialog->SetTitle("OPEN A GIF FILE");
  dialog->SetFilter("Gif Files|*.GIF");
  dialog->SetFileName("before.gif");
  // Each Execute takes one entry from the front: a name accepts the dialog, nullopt cancels it.
  backend().dialogAnswers = {std::string("/pictures/cat.gif"), std::nullopt};
  EXPECT_TRUE(dialog->Execute());
  EXPECT_EQ(dialog->FileName(), "/pictures/cat.gif");
  EXPECT_FALSE(dialog->Execute());  // cancelled: the name stays
  EXPECT_EQ(dialog->FileName(), "/pictures/cat.gif");
  EXPECT_FALSE(dialog->Execute());  // no answer left: cancelled
  // Three entries for three calls: cancelled dialogs reach the backend with the title and filter
  // too.
  EXPECT_EQ(backend().dialogTitles, std::vector<std::string>(3, "OPEN A GIF FILE"));
  EXPECT_EQ(backend().dialogFilters, std::vector<std::string>(3, "Gif Files|*.GIF"));
}

// A plain TEST without the fixture, so no application exists. The ASSERT stops the test if one
// does, since the later checks rest on that. Both calls must then answer FALSE instead of reaching
// for a backend.
TEST(DesktopServicesWithoutApplication, AskNothing) {
  ASSERT_EQ(vcl::Application, nullptr);
  EXPECT_FALSE(ShowWindow(HWND(std::uintptr_t{1}), SW_HIDE));
  EXPECT_FALSE(ExitWindowsEx(EWX_SHUTDOWN, 0));
  EXPECT_EQ(vcl::Screen, nullptr);
}

}  // namespace
}  // namespace vcl_tests
