// Palette extraction against its plain reference (linear search, pixel by
// pixel walk): palettes, indices, overflow and transparency agree.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <vector>

#include "gif/palette_builder.h"
#include "tests/writer_codec/encode_support.h"
#include "tests/writer_codec/giflib_helpers.h"
#include "tests/writer_codec/pixel_support.h"
#include "tests/writer_codec/reference_palette.h"

namespace writer_codec {
namespace {

using Colors = std::vector<std::uint32_t>;

// Builds Img as frame Frame in both, each starting from its own state, and
// compares everything that BuildPalette leaves behind.
void ExpectSameAsReference(gif::TGIFEncodeState& state, TReferencePalette& ref,
                           const TTestImage& img, bool interlaced, std::uint32_t trans, int frame,
                           const char* what) {
  const std::size_t n = static_cast<std::size_t>(img.Width) * static_cast<std::size_t>(img.Height);
  state.CurFrame = frame;
  // Both index buffers start as 0xEE, so when an overflow stops the walk early the unwritten tails
  // must agree too, and a stray write past that point shows up.
  state.IndexBufs[frame].assign(n, 0xEE);
  std::vector<std::uint8_t> refIdx(n, 0xEE);
  // The reference takes over the frame's transparency fields, because its walk leaves them as they
  // were when it never meets the transparent colour.
  ref.TransIndex = state.TransIndex[frame];
  ref.TransFound = state.TransFound[frame];
  std::uint8_t status = 0;
  const bool ok = gif::BuildPalette(state, img.View(), interlaced, trans, status);
  const bool refOk = ref.BuildPalette(img.Width, img.Height, img.Bits, interlaced, trans, refIdx);
  // A fatal assertion only leaves this helper; the calling test goes on with its next frame.
  ASSERT_EQ(ok, refOk) << what;
  EXPECT_EQ(status, ref.Status) << what;
  // Checked after a failed build as well: the reference stops at 257 on overflow, one above the
  // 256 entries, and the tests take such a count as their cue to reset.
  ASSERT_EQ(state.ColorCount, ref.ColorCount) << what;
  EXPECT_EQ(state.Palette, ref.Palette) << what;
  EXPECT_EQ(state.IndexBufs[frame], refIdx) << what;
  EXPECT_EQ(state.TransIndex[frame], ref.TransIndex) << what;
  EXPECT_EQ(state.TransFound[frame], ref.TransFound) << what;
}

TEST(BuildPaletteReference, MatchesOnRandomFramesSharingOnePalette) {
  struct Case {
    int Width;
    int Height;
    int Colors;  // distinct colours drawn from; above 256 can overflow
    int Run;
    bool Interlaced;
  };
  const Case cases[] = {
      {1, 1, 1, 1, false},     {7, 5, 3, 1, true},      {64, 33, 40, 4, false},
      {64, 33, 40, 4, true},   {100, 80, 120, 1, true}, {50, 50, 90, 1, false},
      {300, 7, 300, 1, false}, {30, 30, 400, 2, true},  {1, 600, 255, 1, true},
  };
  std::mt19937 rng(5);
  // The first round clears the palette before each case; the second carries it from case to case,
  // so later frames search colours left by earlier ones, until an overflow forces a reset.
  for (int shared = 0; shared < 2; ++shared) {
    auto state = NewState();
    TReferencePalette ref;
    int frame = 1;
    for (const Case& c : cases) {
      if (!shared || state->ColorCount > 256) {
        state->ColorCount = 0;
        state->Palette = {};
        ref = TReferencePalette{};
      }
      // The colours are random 24-bit values; the spare byte varies too.
      Colors pool;
      for (int i = 0; i < c.Colors; ++i) pool.push_back(rng() & 0xFFFFFF);
      const std::vector<std::uint8_t> picks = RandomIndices(
          rng, static_cast<std::size_t>(c.Width * c.Height), std::min(c.Colors, 256), c.Run);
      Colors px;
      // A pick is one byte and reaches only 256 colours, so larger pools add 256 at odd positions.
      // With 300 colours, pick 10 at an odd position gives 266, and pick 50 gives 306 % 300 = 6.
      for (std::size_t i = 0; i < picks.size(); ++i)
        px.push_back(pool[(picks[i] + (c.Colors > 256 ? i % 2 * 256 : 0)) % pool.size()]);
      const TTestImage img(c.Width, c.Height, px, static_cast<std::uint8_t>(rng()));
      // The transparent colour comes from a pixel of the frame, so the search has something to
      // find, and its random top byte must not affect the match.
      const std::uint32_t trans = ToTColor(px[px.size() / 2]) | (rng() & 0xFF000000);
      ExpectSameAsReference(*state, ref, img, c.Interlaced, trans, frame, "random");
      ++frame;
    }
  }
}

TEST(BuildPaletteReference, MatchesOnTheCorpusPictures) {
  int frames = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(CorpusPath("wuffs"))) {
    if (entry.path().extension() != ".gif") continue;
    const auto read = ReadGifFrames(entry.path().string());
    if (!read) continue;
    auto state = NewState();
    TReferencePalette ref;
    int frame = 1;
    for (const TCorpusFrame& f : *read) {
      if (frame > 40) break;
      Colors px;
      for (std::uint8_t i : f.Indices) {
        const auto c = i < f.Colors.size() ? f.Colors[i] : std::array<std::uint8_t, 3>{};
        px.push_back((std::uint32_t{c[0]} << 16) | (std::uint32_t{c[1]} << 8) | c[2]);
      }
      // Frames of a file share one palette, as in the writer's one-palette
      // mode, until it overflows.
      if (state->ColorCount > 256) {
        state->ColorCount = 0;
        state->Palette = {};
        ref = TReferencePalette{};
      }
      const std::uint32_t trans = px.empty() ? 0 : ToTColor(px[0]);
      ExpectSameAsReference(*state, ref, TTestImage(f.Width, f.Height, px), f.Interlaced, trans,
                            frame, entry.path().c_str());
      ++frame;
      ++frames;
    }
  }
  // Without this the test would pass on an empty or unreadable corpus, having compared nothing.
  EXPECT_GT(frames, 40);
}

}  // namespace
}  // namespace writer_codec
