// End to end through the control: load corpus files on a headless form and
// look at the painted surface.
#include <gtest/gtest.h>

#include "gif/gif_image.h"
#include "tests/support/corpus.h"
#include "tests/support/headless_app.h"

namespace {

std::string Corpus(const std::string& name) {
  return testing_support::CorpusFile(name).string();
}

TEST(LoadSmoke, LoadsAndPaintsAStretchedPicture) {
  testing_support::HeadlessApp app;
  vcl::TForm* form = app.NewForm(104, 71, vcl::clBlack);
  auto* gif = vcl::Create<TGIFImage>(form);
  gif->SetParent(form);
  gif->SetBounds(0, 0, 103, 70);
  gif->SetStretch(true);
  ASSERT_TRUE(gif->LoadFromFile(Corpus("hippopotamus.regular.gif")));
  EXPECT_EQ(gif->FStatus, 0);
  EXPECT_EQ(gif->FFrameCount, 1);
  EXPECT_EQ(gif->FImageWidth, 36);
  EXPECT_EQ(gif->FImageHeight, 28);
  vcl::Application->ProcessMessages();
  vcl::Application->ProcessMessages();
  // Some non-black pixel was painted inside the control.
  int painted = 0;
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 103; ++x) painted += testing_support::SurfacePixel(*form, x, y) != 0;
  EXPECT_GT(painted, 1000);
}

}  // namespace
