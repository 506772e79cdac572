// Real files: every frame's picture against giflib's raster, and every
// prefix of a few files as a file cut there.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "tests/reader/reader_fixture.h"
#include "tests/support/giflib_memory.h"

namespace reader_test {
namespace {

// The control extension that applies to an image: the last one before it
// (giflib's own helper takes the first).
bool ControlBlock(const SavedImage& image, GraphicsControlBlock* gcb) {
  gcb->TransparentColor = NO_TRANSPARENT_COLOR;
  bool found = false;
  for (int i = 0; i < image.ExtensionBlockCount; ++i) {
    const ExtensionBlock& e = image.ExtensionBlocks[i];
    if (e.Function == GRAPHICS_EXT_FUNC_CODE &&
        DGifExtensionToGCB(static_cast<std::size_t>(e.ByteCount), e.Bytes, gcb) == GIF_OK) {
      found = true;
    }
  }
  return found;
}

// giflib's raster as our frame bitmap shows it: colours through the frame's
// table, black where transparent or beyond the table.
std::vector<std::uint32_t> GiflibPicture(const GifFileType& g, int index) {
  const SavedImage& image = g.SavedImages[index];
  const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : g.SColorMap;
  GraphicsControlBlock gcb{};
  ControlBlock(image, &gcb);
  std::vector<std::uint32_t> out;
  const std::size_t n = static_cast<std::size_t>(image.ImageDesc.Width) * image.ImageDesc.Height;
  for (std::size_t i = 0; i < n; ++i) {
    const int v = image.RasterBits[i];
    std::uint32_t colour = 0;
    if (v != gcb.TransparentColor && map != nullptr && v < map->ColorCount) {
      const GifColorType& c = map->Colors[v];
      colour = static_cast<std::uint32_t>(c.Red) << 16 | static_cast<std::uint32_t>(c.Green) << 8 |
               c.Blue;
    }
    out.push_back(colour);
  }
  return out;
}

TEST_F(ReaderTest, FramesMatchGiflibOnWellFormedFiles) {
  int files = 0;
  int frames = 0;
  for (const auto& path : CorpusFiles()) {
    const Bytes file = ReadFile(path);
    const testing_support::GifPtr g = testing_support::SlurpGif(file);
    if (g == nullptr || g->ImageCount == 0) continue;
    SCOPED_TRACE(path.filename().string());
    ASSERT_TRUE(gif->LoadFromFile(path.string()));
    ASSERT_EQ(gif->FFrameCount, std::min(g->ImageCount, 256));
    ++files;
    for (int k = 1; k <= gif->FFrameCount; ++k) {
      SCOPED_TRACE("frame " + std::to_string(k));
      const SavedImage& image = g->SavedImages[k - 1];
      const TFrame& f = Frame(k);
      ASSERT_EQ(f.FLeft, image.ImageDesc.Left);
      ASSERT_EQ(f.FTop, image.ImageDesc.Top);
      ASSERT_EQ(f.FWidth, image.ImageDesc.Width);
      ASSERT_EQ(f.FHeight, image.ImageDesc.Height);
      GraphicsControlBlock gcb{};
      if (ControlBlock(image, &gcb)) {
        EXPECT_EQ(f.FDelay, std::max(gcb.DelayTime * 10, 1));
        EXPECT_EQ(f.FDisposal, gcb.DisposalMode <= 3 ? gcb.DisposalMode : 2);
        EXPECT_EQ(f.FTransparent, gcb.TransparentColor != NO_TRANSPARENT_COLOR);
      }
      if (f.FWidth == 0 || f.FHeight == 0) continue;
      ASSERT_EQ(BitmapPixels(*f.FBitmap), GiflibPicture(*g, k - 1));
      ++frames;
    }
  }
  EXPECT_GE(files, 20);
  EXPECT_GE(frames, 300);
}

// Each prefix stands for a file cut there: below the header and screen it
// is refused, from there on it loads what it holds, and never reads past
// its end (the sanitizer build checks that).
TEST_F(ReaderTest, EveryPrefixLoads) {
  for (const char* name :
       {"hippopotamus.interlaced.gif", "hippopotamus.masked-with-muybridge.gif",
        "animated-red-blue.gif", "pjw-thumbnail.gif", "artificial-gif/transparent-index.gif",
        "artificial-gif/multiple-loop-counts.gif"}) {
    const Bytes file = ReadFile(CorpusFile(name));
    ASSERT_FALSE(file.empty()) << name;
    ASSERT_TRUE(Parse(file));
    const int all = gif->FFrameCount;
    int last = 0;
    for (std::size_t size = 0; size < file.size(); ++size) {
      const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
      ASSERT_EQ(Parse(cut), size >= 13) << name << " cut at " << size;
      ASSERT_GE(gif->FFrameCount, last) << name << " cut at " << size;
      ASSERT_LE(gif->FFrameCount, all) << name << " cut at " << size;
      last = gif->FFrameCount;
    }
  }
}

}  // namespace
}  // namespace reader_test
