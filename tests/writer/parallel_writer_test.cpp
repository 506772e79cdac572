// The writer on any number of worker threads, one included, against the
// writer as one loop (tests/support/sequential_writer.h): the same result,
// FStatus, caller's OnePalette and bytes, also for the failures and the
// fall-back to a table per frame, over the corpus and random inputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "gif/worker_pool.h"
#include "platform/gdi/memory_budget.h"
#include "tests/support/corpus.h"
#include "tests/support/sequential_writer.h"
#include "tests/writer/recode_support.h"

namespace writer_test {
namespace {

struct TWorkers {
  explicit TWorkers(int count) { gif::SetWorkerCount(count); }
  ~TWorkers() { gif::SetWorkerCount(0); }
};

struct TOutcome {
  bool result = false;
  int status = -1;
  bool onePaletteAfter = false;
  TBytes bytes;
};

constexpr int kReference = 0;

// With `workers` threads, or by the reference for kReference.
TOutcome Encode(const TFrameList& list, bool onePalette, int workers) {
  TWorkers scope(workers);
  TWriterApp w;
  TGIFEncodeInfo info = list.Info(onePalette, 3);
  TOutcome out;
  out.result = workers == kReference ? testing_support::SequentialEncodeGIF(*w.gif, info)
                                     : w.gif->EncodeGIF(info);
  out.status = w.gif->FStatus;
  out.onePaletteAfter = info.OnePalette;
  out.bytes = w.Stream();
  return out;
}

// Every worker count gives what the reference gives.
void ExpectSameAsReference(const TFrameList& list, bool onePalette,
                           std::initializer_list<int> workers) {
  const TOutcome want = Encode(list, onePalette, kReference);
  for (int n : workers) {
    SCOPED_TRACE("workers " + std::to_string(n) + (onePalette ? ", one palette" : ", tables"));
    const TOutcome got = Encode(list, onePalette, n);
    EXPECT_EQ(got.result, want.result);
    EXPECT_EQ(got.status, want.status);
    EXPECT_EQ(got.onePaletteAfter, want.onePaletteAfter);
    EXPECT_EQ(StreamDiff(got.bytes, want.bytes), "");
  }
}

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> names;
  for (const auto& path : testing_support::CorpusFiles())
    names.push_back(std::filesystem::relative(path, testing_support::CorpusRoot()).string());
  return names;
}

class ParallelCorpus : public ::testing::TestWithParam<std::string> {};

// Each file twice: its frames as they are, and the composed pictures (many
// more colours together, so one palette mostly falls back).
TEST_P(ParallelCorpus, SameStreamAsTheReference) {
  TWriterApp original;
  if (!original.gif->LoadFromFile((testing_support::CorpusRoot() / GetParam()).string()))
    GTEST_SKIP() << "the control does not load it";
  TFrameList own;
  if (FramesOf(*original.gif, GetParam().size() % 2 == 0, own)) {
    for (bool onePalette : {true, false}) ExpectSameAsReference(own, onePalette, {1, 2, 5, 16});
  }
  TFrameList composed;
  for (const TRaster& r : ComposedFrames(*original.gif)) {
    if (r.width == 0 || r.height == 0) continue;
    std::vector<std::uint32_t> px(r.px);
    for (std::uint32_t& p : px) p &= 0xFFFFFF;
    TGIFEncodeFrame& f = composed.Add(r.width, r.height, px);
    f.Interlaced = composed.frames.size() % 3 == 0;
  }
  for (bool onePalette : {true, false}) ExpectSameAsReference(composed, onePalette, {1, 3, 16});
}

INSTANTIATE_TEST_SUITE_P(Writer, ParallelCorpus, ::testing::ValuesIn(CorpusFiles()),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// Random animations: colour counts that fit one palette or overflow it
// (in any frame, frame 1 included), frames that cannot be read (no pixels,
// a monochrome bitmap read through a copy), transparency found or not,
// interlacing, comments.
TEST(ParallelWriter, RandomInputsAsTheReference) {
  std::mt19937 rng(1234);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::uint32_t> pool(static_cast<std::size_t>(pick(2, 420)));
    for (std::uint32_t& c : pool) c = static_cast<std::uint32_t>(rng()) & 0xFFFFFF;
    TFrameList list;
    const int frames = pick(2, 12);
    for (int k = 0; k < frames; ++k) {
      const int kind = pick(0, 19);
      int w = pick(1, 48), h = pick(1, 24);
      if (kind == 0) w = 0;  // unreadable
      const int colours = pick(1, static_cast<int>(pool.size()));
      const int offset = pick(0, static_cast<int>(pool.size()) - 1);
      std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
      for (std::uint32_t& p : px)
        p = pool[static_cast<std::size_t>(offset + pick(0, colours - 1)) % pool.size()];
      TGIFEncodeFrame& f = list.Add(w, h, px);
      if (kind == 1) {
        // Monochrome: read through a copy of its pixels.
        f.Bitmap->SetMonochrome(true);
      }
      f.Left = pick(-2, 5);
      f.Top = pick(0, 5);
      f.Delay = pick(0, 500);
      f.Disposal = static_cast<std::uint8_t>(pick(0, 7));
      f.Interlaced = pick(0, 1) == 1;
      f.Transparent = pick(0, 2) != 0;
      f.TransparentColor =
          ToTColor(pick(0, 3) == 0 ? 0x123456 : pool[static_cast<std::size_t>(offset)]);
      if (pick(0, 5) == 0) f.Comment = std::string(static_cast<std::size_t>(pick(1, 300)), 'c');
    }
    const int workers = std::array{2, 3, 4, 16}[static_cast<std::size_t>(round % 4)];
    ExpectSameAsReference(list, round % 2 == 0, {1, workers});
  }
}

// Pixels read through copies that the memory bound lets in only one at a
// time (beside the index buffers, which with one palette all live at once):
// the frames in flight shrink to one rather than the stream failing.
TEST(ParallelWriter, MemoryBoundShrinksTheFramesInFlight) {
  TFrameList list;
  constexpr int kSide = 512;
  for (int k = 0; k < 6; ++k) {
    std::vector<std::uint32_t> px(kSide * kSide, k % 2 == 0 ? 0xFFFFFF : 0);
    TGIFEncodeFrame& f = list.Add(kSide, kSide, px);
    f.Bitmap->SetMonochrome(true);
  }
  const std::size_t copy = std::size_t{kSide} * kSide * 4;
  const std::size_t indices = std::size_t{6} * kSide * kSide;
  for (bool onePalette : {true, false}) {
    const std::size_t limit =
        gdi::SetMemoryLimitForTesting(gdi::LiveMemory() + indices + copy + copy / 2);
    const TOutcome one = Encode(list, onePalette, kReference);
    const TOutcome alone = Encode(list, onePalette, 1);
    const TOutcome many = Encode(list, onePalette, 4);
    gdi::SetMemoryLimitForTesting(limit);
    EXPECT_TRUE(one.result);
    EXPECT_TRUE(alone.result);
    EXPECT_TRUE(many.result);
    EXPECT_EQ(StreamDiff(alone.bytes, one.bytes), "");
    EXPECT_EQ(StreamDiff(many.bytes, one.bytes), "");
  }
}

}  // namespace
}  // namespace writer_test
