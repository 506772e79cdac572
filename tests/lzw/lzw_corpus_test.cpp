// Real files: the fast decoder against the reference on every frame and every prefix, and
// against giflib's indices on the files giflib reads.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/lzw/lzw_test_support.h"
#include "tests/support/giflib_memory.h"

namespace lzw_test {
namespace {

TEST(LzwCorpus, FastMatchesReferenceOnEveryFrame) {
  const auto files = CorpusFiles();
  ASSERT_GE(files.size(), 25u);
  std::size_t frames = 0;
  for (const auto& path : files) {
    const auto file = ReadFile(path);
    const auto found = EveryImage(file);
    for (std::size_t i = 0; i < found.size(); ++i) {
      SCOPED_TRACE(path.filename().string() + " frame " + std::to_string(i));
      const Result fast = RunFast(file, found[i].dataOffset, found[i].params);
      ASSERT_EQ(fast, RunOracle(file, found[i].dataOffset, found[i].params));
      ++frames;
    }
  }
  EXPECT_GT(frames, 400u);
}

// giflib reads only well-formed data; where it does, every frame's indices must agree.
TEST(LzwCorpus, IndicesMatchGiflib) {
  int compared = 0;
  for (const auto& path : CorpusFiles()) {
    const auto file = ReadFile(path);
    const testing_support::GifPtr g = testing_support::OpenGif(file);
    if (g == nullptr) continue;
    const bool ok = DGifSlurp(g.get()) == GIF_OK;
    const auto found = EveryImage(file);
    if (ok && static_cast<std::size_t>(g->ImageCount) == found.size()) {
      for (int i = 0; i < g->ImageCount; ++i) {
        SCOPED_TRACE(path.filename().string() + " frame " + std::to_string(i));
        const SavedImage& image = g->SavedImages[i];
        const auto& f = found[static_cast<std::size_t>(i)];
        ASSERT_EQ(image.ImageDesc.Width, f.params.width);
        ASSERT_EQ(image.ImageDesc.Height, f.params.height);
        const Result fast = RunFast(file, f.dataOffset, f.params);
        const int stride = Stride8(f.params.width);
        int mismatches = 0;
        for (int y = 0; y < f.params.height; ++y) {
          for (int x = 0; x < f.params.width; ++x) {
            mismatches += fast.indices[static_cast<std::size_t>(y * stride + x)] !=
                          image.RasterBits[y * f.params.width + x];
          }
        }
        EXPECT_EQ(mismatches, 0);
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 400);
}

// Each prefix of the file stands for a file cut there; the decoder must stay inside it (the
// sanitizer build checks) and still agree with the reference.
TEST(LzwCorpus, EveryPrefixMatchesReference) {
  for (const char* name : {"hippopotamus.interlaced.gif", "hippopotamus.masked-with-muybridge.gif",
                           "animated-red-blue.gif", "pjw-thumbnail.gif"}) {
    const auto file = ReadFile(CorpusFile(name));
    ASSERT_FALSE(file.empty()) << name;
    for (std::size_t size = 0; size <= file.size(); ++size) {
      const std::vector<std::uint8_t> cut(file.begin(),
                                          file.begin() + static_cast<std::ptrdiff_t>(size));
      for (const FoundImage& f : EveryImage(cut)) {
        const Result fast = RunFast(cut, f.dataOffset, f.params);
        ASSERT_EQ(fast, RunOracle(cut, f.dataOffset, f.params)) << name << " cut at " << size;
        ASSERT_LE(f.dataOffset + static_cast<std::size_t>(fast.consumed), size);
      }
    }
  }
}

}  // namespace
}  // namespace lzw_test
