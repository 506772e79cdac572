// The fast encoder against its plain reference, byte for byte, and the
// output decoded again by giflib.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "gif/lzw_encoder.h"
#include "tests/writer_codec/encode_support.h"
#include "tests/writer_codec/giflib_helpers.h"
#include "tests/writer_codec/reference_lzw_encoder.h"

namespace writer_codec {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(EncodeFrameReference, KeyZeroStringInAProbedSlotIsFoundAgain) {
  // 16 1 puts (16,1) into slot 0; 0 0 then probes to slot 5118; 32 2 also
  // starts at slot 0 and probes past 5118; the last 0 0 must find its code.
  const Bytes idx = {16, 1, 0, 0, 32, 2, 0, 0, 5};
  auto ref = std::make_unique<TReferenceLZW>();
  ASSERT_TRUE(ref->EncodeFrame(idx, 256));
  EXPECT_EQ(ref->HashKeys[0], 1 * 4096 + 16);
  EXPECT_EQ(ref->HashKeys[5118], 0);
  EXPECT_EQ(ref->HashKeys[5117], 2 * 4096 + 32);
  auto state = NewState();
  const Bytes data = Encode(*state, idx, 256);
  EXPECT_EQ(data, ref->Stream);
  EXPECT_EQ(DecodeWithGiflib(data, 9, 1).value_or(Bytes{}), idx);
  // Found again: eight new strings would have taken codes 258..265.
  EXPECT_EQ(ref->FreeCode, 258 + 7);
  EXPECT_EQ(state->Lzw.FreeCode, 258 + 7);
}

struct TRandomCase {
  int Colors;
  int Width;
  int Height;
  int RunLength;
};

TEST(EncodeFrameReference, MatchesOnRandomIndices) {
  const TRandomCase cases[] = {
      {1, 1, 1, 1},      {2, 2, 1, 1},       {2, 300, 200, 1},   {2, 700, 100, 40},
      {3, 17, 3, 1},     {4, 64, 64, 1},     {5, 255, 1, 1},     {8, 123, 77, 3},
      {16, 100, 100, 1}, {17, 250, 40, 2},   {32, 33, 33, 1},    {64, 500, 300, 1},
      {65, 40, 40, 6},   {128, 320, 240, 1}, {129, 1000, 1, 1},  {200, 256, 256, 2},
      {256, 1, 5000, 1}, {256, 640, 480, 1}, {256, 640, 480, 8}, {256, 1024, 300, 1},
      // Long runs, as flat areas give: runs longer and shorter than the
      // longest run string of their index, and one colour long enough that
      // the table fills inside a run.
      {4, 2000, 1000, 700}, {256, 1500, 1000, 150}, {3, 1024, 768, 5000}, {1, 3000, 3000, 1},
  };
  std::mt19937 rng(1234);
  auto state = NewState();
  int frame = 0;
  for (const TRandomCase& c : cases) {
    const std::size_t n = static_cast<std::size_t>(c.Width) * static_cast<std::size_t>(c.Height);
    const Bytes idx = RandomIndices(rng, n, c.Colors, c.RunLength);
    // One state for all cases, as the writer encodes a stream's frames: what
    // an earlier frame left in the tables must not leak into a later one.
    frame = frame % 256 + 1;
    const Bytes data = Encode(*state, idx, c.Colors, frame);
    ASSERT_EQ(data, ReferenceEncode(idx, c.Colors))
        << c.Colors << " colours, " << c.Width << "x" << c.Height;
    EXPECT_EQ(DecodeWithGiflib(data, c.Width, c.Height).value_or(Bytes{}), idx)
        << c.Colors << " colours, " << c.Width << "x" << c.Height;
  }
}

TEST(EncodeFrameReference, MatchesOnEveryLengthUpToAFewSubBlocks) {
  std::mt19937 rng(99);
  const Bytes pattern = RandomIndices(rng, 1500, 256, 2);
  auto state = NewState();
  for (std::size_t n = 0; n <= pattern.size(); n += 7) {
    const std::span<const std::uint8_t> idx(pattern.data(), n);
    ASSERT_EQ(Encode(*state, idx, 256), ReferenceEncode(idx, 256)) << n;
  }
}

// A sink that fails, as a stream that cannot grow.
class TFailingSink final : public gif::TByteSink {
 public:
  void Write(std::span<const std::uint8_t>) override { throw std::bad_alloc(); }
};

TEST(EncodeFrameReference, EarlierFramesLeaveNoStaleStrings) {
  // Frames that repeat the strings of the one before: any string the table
  // kept from it would be found before it is made, and change the codes.
  std::mt19937 rng(3);
  const Bytes block = RandomIndices(rng, 40, 256);
  Bytes repeated;
  for (int k = 0; k < 10; ++k) repeated.insert(repeated.end(), block.begin(), block.end());
  auto state = NewState();
  // Finished frames with few strings: removed one by one.
  EXPECT_EQ(Encode(*state, repeated, 256), ReferenceEncode(repeated, 256));
  EXPECT_EQ(Encode(*state, repeated, 256), ReferenceEncode(repeated, 256));
  EXPECT_EQ(Encode(*state, block, 256), ReferenceEncode(block, 256));
  // A frame with more strings that the sink cut short at its last write.
  state->CurFrame = 2;
  state->IndexBufs[2] = repeated;
  state->IndexSizes[2] = repeated.size();
  TFailingSink failing;
  std::uint8_t status = 0;
  EXPECT_THROW(gif::EncodeFrame(*state, failing, status), std::bad_alloc);
  EXPECT_EQ(Encode(*state, repeated, 256), ReferenceEncode(repeated, 256));
}

TEST(EncodeFrameReference, MatchesOnTheCorpusPictures) {
  int frames = 0;
  auto state = NewState();
  for (const auto& entry : std::filesystem::recursive_directory_iterator(CorpusPath("wuffs"))) {
    if (entry.path().extension() != ".gif") continue;
    const auto read = ReadGifFrames(entry.path().string());
    if (!read) continue;  // the broken files of the corpus
    for (const TCorpusFrame& f : *read) {
      const std::uint8_t top =
          f.Indices.empty() ? 0 : *std::max_element(f.Indices.begin(), f.Indices.end());
      const int colors = std::max(static_cast<int>(f.Colors.size()), top + 1);
      const Bytes stored = f.Interlaced ? InterlacedOrder(f.Indices, f.Width, f.Height) : f.Indices;
      const Bytes data = Encode(*state, stored, colors);
      ASSERT_EQ(data, ReferenceEncode(stored, colors)) << entry.path();
      if (!stored.empty()) {
        EXPECT_EQ(DecodeWithGiflib(data, f.Width, f.Height).value_or(Bytes{}), stored)
            << entry.path();
      }
      ++frames;
    }
  }
  EXPECT_GT(frames, 400);
}

}  // namespace
}  // namespace writer_codec
