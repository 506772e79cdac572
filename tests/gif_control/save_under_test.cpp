// Restore-previous frames keep what lay under them only as far as it holds
// something: an area as the composite starts is recorded, not copied, and a
// frame over the rectangle that the frame before it put back shares that
// frame's copy. The pixels stay those of an independent composition, also
// where a frame is disposed again before it is drawn again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "tests/gif_control/control_harness.h"
#include "tests/gif_control/reference_composer.h"

namespace gif_test {
namespace {

constexpr int kFrames = 6;

// A 40 x 30 screen; with `backdrop` an opaque first frame over all of it,
// then kFrames restore-previous frames over one rectangle, each its own
// pattern with clear pixels.
GifRecipe Chain(bool backdrop) {
  GifRecipe r{40, 30, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF}, std::nullopt, {}};
  if (backdrop) {
    FrameRecipe b = SolidFrame(0, 0, 40, 30, 2);
    b.disposal = 1;
    for (std::size_t i = 0; i < b.pixels.size(); i += 7) b.pixels[i] = 3;
    r.frames.push_back(b);
  }
  for (int k = 0; k < kFrames; ++k) {
    FrameRecipe f = SolidFrame(6, 5, 20, 12, 1);
    for (std::size_t i = 0; i < f.pixels.size(); ++i)
      f.pixels[i] = static_cast<std::uint8_t>((i + static_cast<std::size_t>(k)) % 3);
    f.disposal = 3;
    f.transparentIndex = 0;
    r.frames.push_back(f);
  }
  return r;
}

// Save bitmaps that hold pixels, each counted once.
int LiveSaveUnders(const TGIFImage& g) {
  std::set<const vcl::TBitmap*> held;
  for (int k = 1; k <= g.FFrameCount; ++k) {
    const TFrame& f = *g.Frame(k);
    for (const auto* saved : {f.FSavedBitmap.get(), f.FSavedMask.get()})
      if (saved != nullptr && gdi::GetBitmapState(saved->Handle()).version != 0) held.insert(saved);
  }
  return static_cast<int>(held.size());
}

struct ChainCase {
  bool backdrop;
  int liveSaveUnders;  // the picture's and the mask's copy of the backdrop
};

class SaveUnders : public testing::TestWithParam<ChainCase> {};

TEST_P(SaveUnders, HoldOnlyWhatTheyRestoreAndRestoreAsAComposition) {
  const ChainCase c = GetParam();
  const std::vector<std::uint8_t> bytes = BuildGif(Chain(c.backdrop));
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("save_under_" + std::to_string(c.backdrop) + ".gif"))
                               .string();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  ReferenceComposer reference(path, TGIFImage::kMaxFrames);
  std::filesystem::remove(path);
  ASSERT_TRUE(reference.ok());
  Harness h;
  ASSERT_TRUE(h.Load(bytes));
  TGIFImage& g = *h.gif;
  const int n = g.FFrameCount;
  ASSERT_EQ(n, reference.FrameCount());
  reference.Draw(1);
  const auto step = [&](int disposed, int drawn) {
    g.DisposeFrame(disposed);
    reference.Dispose(disposed);
    ASSERT_EQ(Diff(Composite(g), reference.Picture()), "") << "dispose " << disposed;
    g.FCurrentFrame = drawn;
    g.DrawCurrentFrame();
    reference.Draw(drawn);
    ASSERT_EQ(Diff(Composite(g), reference.Picture()), "") << "draw " << drawn;
  };
  // Jumps before every frame has been drawn: a frame disposed before its
  // first drawing restores what its empty copy holds.
  step(1, 4);
  step(3, 2);
  step(2, 1);
  for (int s = 0; s < 2 * n; ++s) step(s % n + 1, (s + 1) % n + 1);
  EXPECT_EQ(LiveSaveUnders(g), c.liveSaveUnders);
  // The CurrentFrame setter disposes the frame due next, not the one shown;
  // each frame's copy stays that of its last drawing.
  step(3, n);
  step(n - 1, 2);
  step(n, 3);
  step(2, 1);
  EXPECT_EQ(g.FStatus, gsOk);
}

INSTANTIATE_TEST_SUITE_P(Chains, SaveUnders,
                         testing::Values(ChainCase{false, 0}, ChainCase{true, 2}));

// Over a composite that holds its first frame's indices, the copy keeps a
// byte a pixel too.
TEST(SaveUnders, OverAnIndexedCompositeKeepAByteAPixel) {
  GifRecipe r{64, 48, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF}, std::nullopt, {}};
  FrameRecipe backdrop = SolidFrame(0, 0, 64, 48, 2);
  for (std::size_t i = 0; i < backdrop.pixels.size(); i += 5) backdrop.pixels[i] = 3;
  backdrop.disposal = 1;
  FrameRecipe over = SolidFrame(8, 4, 40, 30, 1);
  over.disposal = 3;
  r.frames = {backdrop, over};
  Harness h;
  ASSERT_TRUE(h.Load(r));
  TGIFImage& g = *h.gif;
  // (Reading the composite would make it 32-bit.)
  ASSERT_TRUE(gdi::HoldsIndices(gdi::CurrentBitmap(g.FImageDC)));
  Raster before{64, 48, {}};
  for (const std::uint8_t index : backdrop.pixels) before.px.push_back(r.globalPalette[index]);
  g.DisposeFrame(1);
  g.FCurrentFrame = 2;
  g.DrawCurrentFrame();
  EXPECT_TRUE(gdi::HoldsIndices(g.Frame(2)->FSavedBitmap->Handle()));
  g.DisposeFrame(2);
  EXPECT_EQ(Diff(Composite(g), before), "");
}

}  // namespace
}  // namespace gif_test
