// The whole program over the headless backend: its start-up up to the
// message loop, a virtual 1024 x 768 screen, scripted user answers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/program.h"
#include "shell/restar.h"
#include "shell/unit2.h"
#include "tests/support/corpus.h"
#include "tests/support/headless_app.h"

namespace shell_tests {

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { CreateProgram(); }

  headless::THeadlessBackend& backend() { return app_.backend(); }
  // What Run does first, for tests that then drive the loop themselves.
  void ShowGifWindow() {
    Form2->Show();
    vcl::Application->ProcessMessages();
  }
  const headless::WindowState& window(const vcl::TCustomForm* form) {
    const headless::WindowState* state = backend().Window(form);
    EXPECT_NE(state, nullptr);
    return *state;
  }
  // A right click on the GIF window's button, choosing menu item `index`.
  void ChooseFromMenu(int index) {
    backend().menuAnswers.push_back(index);
    Form2->BitBtn1->ContextPopup(Form2->BitBtn1->ClientToScreen({5, 5}));
  }
  // The GIF window's pixels under the GIF control.
  std::vector<std::uint32_t> PicturePixels() {
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < 70; ++y)
      for (int x = 0; x < 103; ++x) pixels.push_back(testing_support::SurfacePixel(*Form2, x, y));
    return pixels;
  }

  // Whether the GIF control shows anything but the window's background.
  bool ShowsPicture() {
    COLORREF c = vcl::ColorToRGB(Form2->Color());
    std::uint32_t background = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    for (std::uint32_t pixel : PicturePixels())
      if (pixel != background) return true;
    return false;
  }

  testing_support::HeadlessApp app_{1024, 768};
};

inline std::string Corpus(const std::string& name) {
  return testing_support::CorpusFile(name).string();
}

// Menu items of PopupMenu1, in menu order.
enum MenuItem { kAnimate = 0, kStopAnimation, kShutdownMenu, kOpen, kSeparator, kClose };

}  // namespace shell_tests
