// The writer near the memory bound, on one thread as on several: it reads
// a loaded control's frames, kept a byte a pixel, without changing how they
// are kept, so that such a load can be written again; and its index buffers
// count against the bound like every other buffer.
#include <gtest/gtest.h>

#include <string>

#include "gif/worker_pool.h"
#include "platform/gdi/memory_budget.h"
#include "platform/vcl/sysutils.h"
#include "tests/writer/recode_support.h"

namespace writer_test {
namespace {

constexpr int kSide = 256;
constexpr int kFrames = 16;

// Four colours in bands, moved on a band each frame.
TBytes Animation() {
  testing_support::GifBytes b;
  b.Start(kSide, kSide, 7);
  std::vector<std::uint8_t> indices(static_cast<std::size_t>(kSide) * kSide);
  for (int k = 0; k < kFrames; ++k) {
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        indices[static_cast<std::size_t>(y) * kSide + x] =
            static_cast<std::uint8_t>((y / 32 + x / 64 + k) % 4);
    b.Control(1, 10).Frame(0, 0, kSide, kSide, indices);
  }
  b.Trailer();
  return b.bytes();
}

// The pixels through GetDIBits, which leaves the bitmap as it is kept (a
// view would make it 32-bit).
std::vector<std::uint32_t> Pixels(const vcl::TBitmap& bitmap) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = bitmap.Width();
  info.bmiHeader.biHeight = -bitmap.Height();
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(bitmap.Width()) * bitmap.Height());
  EXPECT_EQ(GetDIBits(0, bitmap.Handle(), 0, static_cast<UINT>(bitmap.Height()), pixels.data(),
                      &info, DIB_RGB_COLORS),
            bitmap.Height());
  return pixels;
}

struct TWorkers {
  explicit TWorkers(int count) { gif::SetWorkerCount(count); }
  ~TWorkers() { gif::SetWorkerCount(0); }
};

struct TLimit {
  explicit TLimit(std::size_t bytes) : previous(gdi::SetMemoryLimitForTesting(bytes)) {}
  ~TLimit() { gdi::SetMemoryLimitForTesting(previous); }
  std::size_t previous;
};

TEST(LoadedInput, NearTheBoundWritesAgain) {
  for (int workers : {1, 4}) {
    SCOPED_TRACE("workers " + std::to_string(workers));
    const TWorkers scope(workers);
    TWriterApp loaded;
    ASSERT_TRUE(LoadBytes(*loaded.gif, Animation(), "near-bound.gif"));
    ASSERT_EQ(loaded.gif->FFrameCount, kFrames);
    std::vector<std::vector<std::uint32_t>> pictures;
    TFrameList list;
    for (int k = 1; k <= kFrames; ++k) {
      const TFrame& f = *loaded.gif->Frame(k);
      pictures.push_back(Pixels(*f.FBitmap));
      auto frame = std::make_unique<TGIFEncodeFrame>();
      frame->Bitmap = f.FBitmap.get();
      frame->Delay = f.FDelay;
      frame->Disposal = f.FDisposal;
      list.frames.push_back(std::move(frame));
    }
    TBytes written;
    {
      // Room for the written stream and a frame's pixels at a time, not for
      // every loaded picture at four bytes a pixel.
      const TLimit limit(gdi::LiveMemory() + (std::size_t{3} << 19));
      TGIFEncodeInfo info = list.Info(false);
      EXPECT_TRUE(loaded.gif->EncodeGIF(info));
      EXPECT_EQ(loaded.gif->FStatus, 0);
      written = loaded.Stream();
    }
    // The loaded frames show what they showed.
    for (int k = 1; k <= kFrames; ++k)
      EXPECT_EQ(Pixels(*loaded.gif->Frame(k)->FBitmap), pictures[k - 1]) << "frame " << k;
    TWriterApp again;
    ASSERT_TRUE(LoadBytes(*again.gif, written, "written-again.gif"));
    ASSERT_EQ(again.gif->FFrameCount, kFrames);
    for (int k = 1; k <= kFrames; ++k)
      EXPECT_EQ(Pixels(*again.gif->Frame(k)->FBitmap), pictures[k - 1]) << "frame " << k;
  }
}

// Sixteen pictures whose indices together do not fit beside them: with one
// palette every frame's are held at once, with a table each one at a time.
TEST(WriterMemory, IndexBuffersCountAgainstTheBound) {
  std::vector<std::uint32_t> rgb(static_cast<std::size_t>(kSide) * kSide);
  for (std::size_t i = 0; i < rgb.size(); ++i)
    rgb[i] = 0x102030u * static_cast<std::uint32_t>(i / 4096 % 4);
  for (int workers : {1, 4}) {
    SCOPED_TRACE("workers " + std::to_string(workers));
    const TWorkers scope(workers);
    TWriterApp w;
    TFrameList list;
    for (int k = 0; k < kFrames; ++k) list.Add(kSide, kSide, rgb);
    const std::size_t before = gdi::LiveMemory();
    {
      const TLimit limit(before + (std::size_t{3} << 18));
      TGIFEncodeInfo onePalette = list.Info(true);
      EXPECT_THROW(w.gif->EncodeGIF(onePalette), vcl::EOutOfMemory);
      w.gif->FStream->Clear();
      EXPECT_EQ(gdi::LiveMemory(), before);
      TGIFEncodeInfo tables = list.Info(false);
      EXPECT_TRUE(w.gif->EncodeGIF(tables));
      EXPECT_EQ(w.gif->FStatus, 0);
    }
  }
}

}  // namespace
}  // namespace writer_test
