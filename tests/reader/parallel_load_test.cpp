// The load with its frames decoded on worker threads against the load on
// one thread: the same result, status, frames with their fields, pictures
// and masks, and composite, over the corpus, damaged copies of it, and
// files near the memory bound.
#include <random>

#include "gif/worker_pool.h"
#include "platform/gdi/memory_budget.h"
#include "tests/reader/reader_fixture.h"
#include "tests/reader/test_values.h"

namespace reader_test {
namespace {

struct TWorkers {
  explicit TWorkers(int count) { gif::SetWorkerCount(count); }
  ~TWorkers() { gif::SetWorkerCount(0); }
};

std::vector<std::uint32_t> Pixels(HDC dc) {
  if (dc == 0) return {};
  vcl::TBitmap copy;
  const gdi::BitmapState state = gdi::GetBitmapState(gdi::CurrentBitmap(dc));
  copy.SetSize(state.width, state.height);
  BitBlt(copy.Canvas()->Handle(), 0, 0, state.width, state.height, dc, 0, 0, SRCCOPY);
  return BitmapPixels(copy);
}

// Everything a caller can see of a load.
struct TLoad {
  bool result = false;
  int status = -1;
  std::vector<std::int64_t> fields;
  std::vector<std::vector<std::uint32_t>> pictures;

  bool operator==(const TLoad&) const = default;
};

TLoad Capture(TGIFImage& g, bool result) {
  TLoad l;
  l.result = result;
  l.status = g.FStatus;
  l.fields = {g.FFrameCount,  g.FLoopCount, g.FImageWidth, g.FImageHeight,
              g.FTransparent, g.FColorBits, g.FEmpty,      g.FMultiFrame};
  for (int k = 1; k <= g.FFrameCount; ++k) {
    const TFrame& f = *g.Frame(k);
    l.fields.insert(l.fields.end(),
                    {f.FLeft, f.FTop, f.FWidth, f.FHeight, f.FColorBits, f.FDelay, f.FDisposal,
                     f.FHasLocalPalette, f.FInterlaced, f.FTransparent, f.FTransparentIndex,
                     f.FMask != nullptr, f.FSavedBitmap != nullptr});
    l.pictures.push_back(BitmapPixels(*f.FBitmap));
    if (f.FMask) l.pictures.push_back(BitmapPixels(*f.FMask));
  }
  l.pictures.push_back(Pixels(g.FImageDC));
  l.pictures.push_back(Pixels(g.FMaskDC));
  return l;
}

class ParallelLoad : public ReaderTest {
 protected:
  TLoad Load(const Bytes& bytes, int workers) {
    TWorkers scope(workers);
    // Each load from an empty control: an earlier file's composite would
    // narrow the room the memory bound leaves.
    gif->Clear();
    const bool result = LoadFile(bytes);
    return Capture(*gif, result);
  }
  // Every count against one thread.
  void ExpectSameAsOneThread(const Bytes& bytes, std::initializer_list<int> workers) {
    const TLoad want = Load(bytes, 1);
    for (int n : workers) {
      SCOPED_TRACE("workers " + std::to_string(n));
      const TLoad got = Load(bytes, n);
      EXPECT_EQ(got.result, want.result);
      EXPECT_EQ(got.status, want.status);
      EXPECT_EQ(got.fields, want.fields);
      EXPECT_TRUE(got.pictures == want.pictures);
    }
  }
};

TEST_F(ParallelLoad, CorpusAsOneThread) {
  for (const auto& path : CorpusFiles()) {
    SCOPED_TRACE(path.string());
    ExpectSameAsOneThread(ReadFile(path), {2, 5, 16});
  }
}

// The default count decodes on the loading thread until the frames read
// reach half a million pixels, then on threads: files below and across
// that load as on one thread.
TEST_F(ParallelLoad, DefaultCountAsOneThread) {
  for (const char* name : {"muybridge.gif", "hippopotamus.masked-with-muybridge.gif"})
    ExpectSameAsOneThread(ReadFile(CorpusFile(name)), {0});
  GifBytes g;
  g.Start(1, 1);
  for (int i = 0; i < 40; ++i) {
    g.Control(i % 4 == 0 ? 3 : 0, 1, i % 3 == 0 ? 1 : -1);
    g.Frame(0, 0, 128, 120 + i, Ramp(128 * (120 + i), i));
  }
  ExpectSameAsOneThread(g.Trailer().bytes(), {0});
}

// Damaged copies of the animations: bytes changed (sub-block lengths,
// codes, descriptors, extensions) and the data cut short.
TEST_F(ParallelLoad, DamagedFilesAsOneThread) {
  std::mt19937 rng(77);
  for (const char* name : {"muybridge.gif", "animated-red-blue.gif", "gifplayer-muybridge.gif",
                           "hippopotamus.masked-with-muybridge.gif"}) {
    const Bytes original = ReadFile(CorpusFile(name));
    ASSERT_FALSE(original.empty()) << name;
    for (int round = 0; round < 12; ++round) {
      SCOPED_TRACE(std::string(name) + " round " + std::to_string(round));
      Bytes damaged = original;
      const int changes = 1 + static_cast<int>(rng() % 8);
      for (int i = 0; i < changes; ++i) {
        const std::size_t at = 13 + rng() % (damaged.size() - 13);
        damaged[at] = static_cast<std::uint8_t>(rng());
      }
      if (round % 3 == 0) damaged.resize(13 + rng() % (damaged.size() - 13));
      ExpectSameAsOneThread(damaged, {4});
    }
  }
}

// Near the bound the frames in flight shrink to one: at every limit the
// same files load, with the same frames, as on one thread.
TEST_F(ParallelLoad, MemoryBoundAsOneThread) {
  GifBytes g;
  g.Start(1, 1);
  for (int i = 0; i < 24; ++i) {
    g.Control(i % 4 == 0 ? 3 : 0, 1, i % 3 == 0 ? 1 : -1);
    g.Frame(0, 0, 128, 96 + i, Ramp(128 * (96 + i), i));
  }
  const Bytes bytes = g.Trailer().bytes();
  for (std::size_t extra = 256 << 10; extra <= (3 << 20); extra += 96 << 10) {
    SCOPED_TRACE("extra " + std::to_string(extra));
    MemoryLimit limit(gdi::LiveMemory() + bytes.size() + extra);
    ExpectSameAsOneThread(bytes, {3, 16});
  }
}

}  // namespace
}  // namespace reader_test
