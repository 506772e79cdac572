// The control's composite on the corpus animations, frame by frame over two
// passes, against an independent composition of giflib's decoded frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/gif_control/reference_composer.h"
#include "tests/support/corpus.h"

namespace gif_test {
namespace {

std::vector<std::string> Animations() {
  const std::string root = testing_support::CorpusFile("").string();
  std::vector<std::string> files = {root + "animated-red-blue.gif",
                                    root + "gifplayer-muybridge.gif", root + "muybridge.gif"};
  std::vector<std::string> artificial;
  for (const auto& entry : std::filesystem::directory_iterator(root + "artificial-gif"))
    if (entry.path().extension() == ".gif") artificial.push_back(entry.path().string());
  std::sort(artificial.begin(), artificial.end());
  files.insert(files.end(), artificial.begin(), artificial.end());
  return files;
}

// "" when the composite is right: equal to the reference's when there is
// one, else at least premultiplied.
std::string Mismatch(const TGIFImage& g, const ReferenceComposer* reference) {
  const Raster got = Composite(g);
  if (reference != nullptr) return Diff(got, reference->Picture());
  if (std::find(got.px.begin(), got.px.end(), kBroken) != got.px.end())
    return "image not black under a clear mask";
  return "";
}

TEST(CompositionCorpus, EveryFrameMatchesAnIndependentComposition) {
  int compared = 0;
  for (const std::string& path : Animations()) {
    SCOPED_TRACE(path);
    Harness h;
    ASSERT_TRUE(h.gif->LoadFromFile(path));
    TGIFImage& g = *h.gif;
    const int n = g.FFrameCount;
    // giflib refuses files with damaged or missing pixel data; on those
    // only the premultiplied form is checked.
    ReferenceComposer decoded(path, TGIFImage::kMaxFrames);
    ReferenceComposer* reference = decoded.ok() ? &decoded : nullptr;
    if (reference != nullptr) {
      ASSERT_EQ(n, reference->FrameCount());
      if (n > 0) reference->Draw(1);
      ++compared;
    }
    ASSERT_EQ(Mismatch(g, reference), "") << "load";
    // Two passes, so every restore-previous frame is saved and restored twice.
    for (int step = 0; step < 2 * n; ++step) {
      const int previous = step % n + 1;
      const int next = previous % n + 1;
      g.DisposeFrame(previous);
      if (reference != nullptr) reference->Dispose(previous);
      ASSERT_EQ(Mismatch(g, reference), "") << "dispose " << previous;
      g.FCurrentFrame = next;
      g.DrawCurrentFrame();
      if (reference != nullptr) reference->Draw(next);
      ASSERT_EQ(Mismatch(g, reference), "") << "draw " << next;
    }
    EXPECT_EQ(g.FStatus, gsOk);
  }
  EXPECT_GE(compared, 10);
}

}  // namespace
}  // namespace gif_test
