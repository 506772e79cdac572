// The GIF window's menu and its handlers: the menu as shown, opening files
// (chosen, cancelled, unreadable), starting and stopping the animation, and
// closing the program.
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/shell/program_fixture.h"
#include "tests/support/gif_bytes.h"

namespace shell_tests {
namespace {

TEST_F(ProgramTest, ButtonMenuShowsTheProgramsCommands) {
  // The answer -1 matches none of the MenuItem values, so the menu's captions can be checked here,
  // and the checks below then expect that neither the bar nor the close command has run.
  ChooseFromMenu(-1);
  ASSERT_EQ(backend().menusShown.size(), 1u);
  EXPECT_EQ(backend().menusShown[0],
            (std::vector<std::string>{"Animate", "&Stop Animation", "ShutdownMenu", "&Open", "-",
                                      "&Close"}));
  vcl::Application->ProcessMessages();
  EXPECT_FALSE(window(Form1).visible);
  EXPECT_FALSE(vcl::Application->Terminated());
}

TEST_F(ProgramTest, OpenLoadsTheChosenFileAndCancelChangesNothing) {
  ShowGifWindow();
  std::string path = Corpus("hippopotamus.regular.gif");
  // One answer for each of the two kOpen choices below: first a path, then no file, which stands
  // for a cancelled dialog.
  backend().dialogAnswers = {path, std::nullopt};
  ChooseFromMenu(kOpen);
  vcl::Application->ProcessMessages();
  EXPECT_EQ(backend().dialogTitles, std::vector<std::string>{"OPEN A GIF FILE"});
  EXPECT_EQ(backend().dialogFilters, std::vector<std::string>{"Gif Files|*.GIF"});
  EXPECT_EQ(Form2->GIFImage1->FileName(), path);
  EXPECT_EQ(Form2->GIFImage1->FFrameCount, 1);
  EXPECT_TRUE(ShowsPicture());
  std::vector<std::uint32_t> shown = PicturePixels();
  // Stretched to the whole control: a 36 x 28 picture reaches its far corner.
  EXPECT_NE(testing_support::SurfacePixel(*Form2, 102, 69),
            testing_support::SurfacePixel(*Form2, 103, 70));

  ChooseFromMenu(kOpen);
  vcl::Application->ProcessMessages();
  // The second title shows that the dialog did open again, so the unchanged name and pixels below
  // come from the cancel and not from a command that was lost.
  EXPECT_EQ(backend().dialogTitles.size(), 2u);
  EXPECT_EQ(Form2->GIFImage1->FileName(), path);
  EXPECT_EQ(PicturePixels(), shown);
  EXPECT_TRUE(backend().errorBoxes.empty());
}

// A 4 x 4 file of whole frames, one colour index each, 10 ms apart; one pass.
void WriteFrames(const std::string& path, std::initializer_list<std::uint8_t> indices) {
  testing_support::GifBytes gif;
  gif.Start(4, 4);
  for (std::uint8_t index : indices) {
    const std::vector<std::uint8_t> pixels(16, index);
    gif.Control(0, 1).Frame(0, 0, 4, 4, pixels);
  }
  gif.Trailer();
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(gif.bytes().data()),
             static_cast<std::streamsize>(gif.size()));
}

std::uint32_t Rgb(int index) {
  return testing_support::TestColor(index) & 0xFFFFFFu;
}

TEST_F(ProgramTest, OpenLoadsTheFileAgainWhenTheSameNameIsChosen) {
  ShowGifWindow();
  const std::string path = ::testing::TempDir() + "vantorel-shell-reopen.gif";
  WriteFrames(path, {1, 2});
  ChooseFromMenu(kAnimate);
  backend().dialogAnswers = {path};
  ChooseFromMenu(kOpen);
  backend().AdvanceTime(1000);
  // One pass played: the animation has stopped on its last frame.
  ASSERT_EQ(testing_support::SurfacePixel(*Form2, 50, 30), Rgb(2));
  int changes = 0;
  Form2->GIFImage1->SetOnChange([&](vcl::TObject*) { ++changes; });
  backend().AdvanceTime(1000);
  ASSERT_EQ(changes, 0);

  // The same name again: the animation starts over and plays its pass again.
  backend().dialogAnswers = {path};
  ChooseFromMenu(kOpen);
  vcl::Application->ProcessMessages();
  EXPECT_EQ(Form2->GIFImage1->FStatus, gsOk);
  EXPECT_EQ(testing_support::SurfacePixel(*Form2, 50, 30), Rgb(1));
  backend().AdvanceTime(1000);
  EXPECT_EQ(testing_support::SurfacePixel(*Form2, 50, 30), Rgb(2));
  EXPECT_GE(changes, 2);

  // The file edited under the same name: the new picture shows.
  WriteFrames(path, {3});
  backend().dialogAnswers = {path};
  ChooseFromMenu(kOpen);
  vcl::Application->ProcessMessages();
  EXPECT_EQ(Form2->GIFImage1->FFrameCount, 1);
  EXPECT_EQ(testing_support::SurfacePixel(*Form2, 50, 30), Rgb(3));

  // Gone since: the status says so and the picture stays, as for a new name.
  std::filesystem::remove(path);
  backend().dialogAnswers = {path};
  ChooseFromMenu(kOpen);
  vcl::Application->ProcessMessages();
  EXPECT_EQ(Form2->GIFImage1->FStatus, gsNoFile);
  EXPECT_EQ(testing_support::SurfacePixel(*Form2, 50, 30), Rgb(3));
  EXPECT_TRUE(backend().errorBoxes.empty());
}

// Root may read any file: without these capabilities the permission bits
// apply to this thread too.
class WithoutFileOverride {
 public:
  // The version has to be set before capget. Version 3 holds 64 capability bits in two 32-bit
  // halves, hence the arrays of two, and the zero pid in header_ means the calling thread.
  WithoutFileOverride() {
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    syscall(SYS_capget, &header_, saved_);
    // Works on a copy, since the destructor needs saved_ as it was read. Both capabilities have
    // numbers below 32 (1 and 2), so clearing them touches only element 0, with the mask 0x6.
    __user_cap_data_struct dropped[2] = {saved_[0], saved_[1]};
    dropped[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    syscall(SYS_capset, &header_, dropped);
  }
  // The constructor clears effective bits only and leaves the permitted ones, so the thread may
  // raise the saved set again.
  ~WithoutFileOverride() { syscall(SYS_capset, &header_, saved_); }

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
};

TEST_F(ProgramTest, UnreadableFileShowsTheErrorBoxAndKeepsThePicture) {
  ShowGifWindow();
  backend().dialogAnswers = {Corpus("hippopotamus.regular.gif")};
  ChooseFromMenu(kOpen);
  vcl::Application->ProcessMessages();
  ASSERT_TRUE(ShowsPicture());
  std::vector<std::uint32_t> shown = PicturePixels();

  std::filesystem::path dir = ::testing::TempDir() + "vantorel-shell-unreadable";
  std::filesystem::create_directories(dir);
  std::string locked = (dir / "locked.gif").string();
  std::filesystem::copy_file(Corpus("muybridge.gif"), locked,
                             std::filesystem::copy_options::overwrite_existing);
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  // Comes after the copy and the chmod, so only the probe and the program's own open run without
  // the override; it lasts until the test returns.
  WithoutFileOverride asAnyUser;
  // Checks the precondition itself, so a file that stays readable is reported as a failed setup
  // and not as a missing error box.
  std::FILE* probe = std::fopen(locked.c_str(), "rb");
  const bool readable = probe != nullptr;
  if (readable) std::fclose(probe);
  ASSERT_FALSE(readable) << "the test could not make a file unreadable";

  backend().dialogAnswers = {locked};
  ChooseFromMenu(kOpen);
  vcl::Application->ProcessMessages();
  ASSERT_EQ(backend().errorBoxes.size(), 1u);
  EXPECT_EQ(backend().errorBoxes[0].first, "Vantorel");
  EXPECT_EQ(backend().errorBoxes[0].second, "Cannot open file " + locked + ".");
  EXPECT_EQ(PicturePixels(), shown);
  EXPECT_FALSE(vcl::Application->Terminated());
}

TEST_F(ProgramTest, AnimateAndStopAnimationStartAndStopPlaying) {
  ShowGifWindow();
  ChooseFromMenu(kAnimate);  // before any file: only the property
  vcl::Application->ProcessMessages();
  EXPECT_TRUE(Form2->GIFImage1->Animate());

  backend().dialogAnswers = {Corpus("muybridge.gif")};
  ChooseFromMenu(kOpen);
  backend().AdvanceTime(1000);
  int playedTo = Form2->GIFImage1->CurrentFrame();
  EXPECT_GT(playedTo, 1);

  ChooseFromMenu(kStopAnimation);
  // The frame is read 1 ms after the command and compared again after 1000 ms more, a span in
  // which the playing animation above got past frame 1.
  backend().AdvanceTime(1);
  int stoppedAt = Form2->GIFImage1->CurrentFrame();
  backend().AdvanceTime(1000);
  EXPECT_FALSE(Form2->GIFImage1->Animate());
  EXPECT_EQ(Form2->GIFImage1->CurrentFrame(), stoppedAt);
}

TEST_F(ProgramTest, CloseEndsTheProgramAtOnceWhileAnimating) {
  backend().dialogAnswers = {Corpus("muybridge.gif")};
  ChooseFromMenu(kAnimate);
  ChooseFromMenu(kOpen);
  int changes = 0;
  Form2->GIFImage1->SetOnChange([&](vcl::TObject*) {
    // Close is chosen from inside the third change, while the animation is still running; a later
    // tick would raise the count above 3.
    if (++changes == 3) ChooseFromMenu(kClose);
  });
  vcl::Application->Run();
  EXPECT_TRUE(vcl::Application->Terminated());
  EXPECT_EQ(changes, 3);  // no tick after the command
}

}  // namespace
}  // namespace shell_tests
