// Loading: the file into the memory stream, then one walk over its blocks
// (gif/block_walk.h), each frame decoded as the walk hands it over. Data
// that stops early ends the walk there and keeps the frames read completely.
#include <algorithm>
#include <deque>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "gif/block_walk.h"
#include "gif/gif_format.h"
#include "gif/gif_image.h"
#include "gif/worker_pool.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/memory_budget.h"
#include "platform/vcl/sysutils.h"

namespace {

// Bytes of a bitmap as the layer holds it.
std::uint64_t BitmapBytes(std::uint64_t width, std::uint64_t height, gdi::BitmapKind kind) {
  return gdi::BitmapBytes(kind, static_cast<std::int64_t>(width),
                          static_cast<std::int64_t>(height));
}

// Read through its state, not a view: a view marks the pixels as changed.
std::uint64_t SelectedBitmapBytes(HDC dc) {
  if (dc == 0) return 0;
  const gdi::BitmapState state = gdi::GetBitmapState(gdi::CurrentBitmap(dc));
  if (state.width == 0) return 0;
  return BitmapBytes(
      static_cast<std::uint64_t>(state.width), static_cast<std::uint64_t>(state.height),
      state.bitsPerPixel == 1 ? gdi::BitmapKind::kMonochrome : gdi::BitmapKind::kColor);
}

// What a frame about to be read will take: the bitmaps it keeps (its
// picture, a byte a pixel as the layer keeps a bitmap from an 8-bit DIB,
// its monochrome mask, the two it saves what lies under it in), and the
// working buffers that live beside them while it is read.
struct FrameCost {
  std::uint64_t kept = 0;
  std::uint64_t working = 0;
  std::uint64_t saved = 0;  // of kept: the save bitmaps, made before decoding
};

FrameCost CostOf(std::uint64_t width, std::uint64_t height, bool transparent, bool savesUnder) {
  FrameCost cost;
  if (width == 0 || height == 0) return cost;
  const std::uint64_t picture = BitmapBytes(width, height, gdi::BitmapKind::kIndexedDib);
  const std::uint64_t colour = BitmapBytes(width, height, gdi::BitmapKind::kColor);
  const std::uint64_t mono = BitmapBytes(width, height, gdi::BitmapKind::kMonochrome);
  cost.kept = picture + (transparent ? mono : 0);
  if (savesUnder) cost.saved = colour + mono;
  cost.kept += cost.saved;
  const int w = static_cast<int>(width);  // a frame side is 16 bits
  cost.working = std::uint64_t(gif::Stride8(w)) * height;
  if (transparent) cost.working += std::uint64_t(gif::MaskStride(w)) * height;
  return cost;
}

// Refuses, before any memory is touched, a load that the memory bound could
// not hold: the next frame with its working buffers must fit beside what is
// live, and the frames with the composite of the size reached so far must
// fit once the earlier file's composite is gone. Either would fail later,
// after the decoding work.
// The earlier file's composite, which the new one replaces.
struct TOldComposite {
  std::uint64_t image = 0;
  std::uint64_t mask = 0;
};

bool Fits(const FrameCost& frame, std::uint64_t imageWidth, std::uint64_t imageHeight,
          bool transparent, const TOldComposite& old) {
  const auto image =
      static_cast<std::int64_t>(BitmapBytes(imageWidth, imageHeight, gdi::BitmapKind::kColor));
  const auto mask = transparent ? static_cast<std::int64_t>(BitmapBytes(
                                      imageWidth, imageHeight, gdi::BitmapKind::kMonochrome))
                                : 0;
  // The old image buffer goes before the new one is made, the old mask
  // buffer only before the new mask.
  const std::int64_t composite =
      image - static_cast<std::int64_t>(old.image) +
      std::max<std::int64_t>(0, mask - static_cast<std::int64_t>(old.mask));
  const std::int64_t beside =
      std::max<std::int64_t>(static_cast<std::int64_t>(frame.working), composite);
  const std::uint64_t bytes =
      frame.kept + static_cast<std::uint64_t>(std::max<std::int64_t>(beside, 0));
  gdi::TReservation trial;
  return trial.Reserve(bytes);
}

void CheckFits(const FrameCost& frame, std::uint64_t imageWidth, std::uint64_t imageHeight,
               bool transparent, const TOldComposite& old) {
  if (!Fits(frame, imageWidth, imageHeight, transparent, old)) throw vcl::EOutOfMemory();
}

// A frame whose image data a worker decodes.
struct TInFlight {
  // Its bitmaps held against the bound, so that the frames read after it
  // are checked as if it were made.
  TInFlight(TFrame* f, std::uint64_t bitmapBytes) : frame(f) {
    if (!bitmaps.Reserve(bitmapBytes)) throw vcl::EOutOfMemory();
  }
  TFrame* frame;
  gdi::TReservation bitmaps;  // its picture and mask, not made yet
  TFrameDecode decode;
  std::uint64_t pixels = 0;
  std::size_t ticket = 0;  // kInline: decoded on the loading thread
};

constexpr std::size_t kInline = std::numeric_limits<std::size_t>::max();

// What the load does with the blocks the walk hands over: the frames'
// memory against the bound, their decoding on the workers and their
// bitmaps on this thread, in frame order.
class TLoad final : public gif::TWalkSink {
 public:
  // `end`: the end of the stream's data.
  TLoad(TGIFImage& image, const std::uint8_t* end) : image_(image), end_(end), read_(end) {}

  void Screen(const gif::TScreen& screen) override;
  void LoopCount(std::uint16_t count) override { image_.FLoopCount = count; }
  void Image(const gif::TImageRecord& record) override;
  // Once the walk is done: every frame's bitmaps made.
  void Finish() {
    PostBatch();
    if (pool_) pool_->Close();
    while (!inFlight_.empty()) FinishOldest();
  }
  std::int32_t ScreenWidth() const { return screenWidth_; }
  std::int32_t ScreenHeight() const { return screenHeight_; }

 private:
  // Makes the bitmaps of the oldest frame in flight, once decoded.
  void FinishOldest();
  // Posts the frames not posted yet as one job.
  void PostBatch();

  TGIFImage& image_;
  const std::uint8_t* const end_;
  const std::uint8_t* read_;  // the end of the last image's data
  std::int32_t screenWidth_ = 0;
  std::int32_t screenHeight_ = 0;
  // The logical image as far as the frames read so far reach, for the
  // memory check before each frame.
  std::int64_t reachedWidth_ = 0;
  std::int64_t reachedHeight_ = 0;
  TOldComposite old_;
  // Frames read but not yet made, oldest first, the last of them in
  // `unposted_`, not handed over yet; declared before the pool, so that its
  // jobs are done or dropped before the buffers they write go, also when the
  // load fails.
  std::deque<TInFlight> inFlight_;
  gif::TFrameBatch<TInFlight> unposted_;
  std::uint64_t inFlightPixels_ = 0;
  std::uint64_t readPixels_ = 0;
  const std::uint64_t threadsFrom_ = gif::ThreadsFrom(gif::kLoadThreadsFrom);
  // Made once the frames read reach threadsFrom_ pixels (with the default
  // count, while kThreadsForBytes of data are still to come).
  std::optional<gif::TWorkerPool> pool_;
  // In flight: a few frames a thread, or more while they are small.
  gif::TWindow window_{1};
};

void TLoad::PostBatch() {
  if (unposted_.Size() == 0) return;
  if (!pool_ && readPixels_ >= threadsFrom_ &&
      (threadsFrom_ == 0 || static_cast<std::size_t>(end_ - read_) >= gif::kThreadsForBytes)) {
    pool_.emplace();
    window_ = gif::TWindow(pool_->Slots());
  }
  const std::vector<TInFlight*> batch = unposted_.Take();
  std::size_t ticket = kInline;
  if (pool_) {
    ticket = pool_->Post([batch](int) {
      for (TInFlight* f : batch) f->decode.Run();
    });
  }
  for (TInFlight* f : batch) f->ticket = ticket;
}

void TLoad::FinishOldest() {
  if (unposted_.Size() == inFlight_.size()) PostBatch();
  TInFlight& oldest = inFlight_.front();
  if (oldest.ticket == kInline) {
    oldest.decode.Run();
  } else {
    pool_->Wait(oldest.ticket);
  }
  inFlightPixels_ -= oldest.pixels;
  oldest.bitmaps.Release();
  oldest.frame->EndRead(oldest.decode);
  inFlight_.pop_front();
}

void TLoad::Screen(const gif::TScreen& screen) {
  screenWidth_ = screen.width;
  screenHeight_ = screen.height;
  // Taken once: the earlier composite stays until the frames are read.
  old_ = {SelectedBitmapBytes(image_.FImageDC), SelectedBitmapBytes(image_.FMaskDC)};
  CheckFits({}, screenWidth_, screenHeight_, false, old_);
  reachedWidth_ = screenWidth_;
  reachedHeight_ = screenHeight_;
  if (screen.colorBits != 0) {
    image_.FColorBits = screen.colorBits;
    // The entries past a smaller table keep what they held.
    std::copy(screen.globalTable.begin(), screen.globalTable.end(), image_.FGlobalPalette.begin());
  } else {
    image_.FGlobalPalette.fill(0);
  }
}

void TLoad::Image(const gif::TImageRecord& record) {
  reachedWidth_ = std::max<std::int64_t>(reachedWidth_, record.left + record.width);
  reachedHeight_ = std::max<std::int64_t>(reachedHeight_, record.top + record.height);
  const FrameCost cost =
      CostOf(record.width, record.height, record.transparent, record.disposal == 3);
  const bool anyTransparent = image_.FTransparent || record.transparent;
  // The frames in flight count as made; near the bound fewer are let in,
  // down to none, when the check is that of a frame read on its own.
  const std::uint64_t pixels = std::uint64_t{record.width} * record.height;
  for (;;) {
    if (!window_.Passed(inFlight_.size(), inFlightPixels_ + pixels)) {
      if (Fits(cost, reachedWidth_, reachedHeight_, anyTransparent, old_)) break;
      if (inFlight_.empty()) throw vcl::EOutOfMemory();
    }
    FinishOldest();
  }
  // Quirk "every-image-a-frame": 0-delay images included.
  ++image_.FFrameCount;
  auto& cell = image_.FFrames[image_.FFrameCount - 1];
  cell = std::make_unique<TFrameCell>();
  cell->Frame = std::make_unique<TFrame>(&image_);
  TFrame& frame = *cell->Frame;
  TInFlight& job = inFlight_.emplace_back(&frame, cost.kept - cost.saved);
  frame.BeginRead(record, image_.FGlobalPalette.data(), job.decode);
  read_ = record.data.data() + record.data.size();
  job.pixels = pixels;
  inFlightPixels_ += pixels;
  readPixels_ += pixels;
  if (unposted_.Add(&job, pixels)) PostBatch();
  image_.FColorBits = std::max(image_.FColorBits, frame.FColorBits);
  image_.FTransparent = image_.FTransparent || frame.FTransparent;
}

}  // namespace

void TGIFImage::SetFileName(const std::string& value) {
  if (value == FFileName) return;
  LoadFromFile(value);
}

bool TGIFImage::LoadFromFile(const std::string& fileName) {
  // The file is opened at once and asked for only when that fails, so that
  // its path is looked up once, not twice. A failed open leaves the stream
  // as it was.
  try {
    FStream->LoadFromFile(fileName);
  } catch (const vcl::EFOpenError&) {
    if (!vcl::FileExists(fileName)) {
      FStatus = gsNoFile;
      return false;
    }
    FFileName = fileName;
    throw;
  } catch (...) {
    FFileName = fileName;  // the file is there: as when it was asked first
    throw;
  }
  FFileName = fileName;
  try {
    if (!ParseStream()) vcl::Abort();
    FStatus = gsOk;
    return true;
  } catch (...) {
    Clear();
    return false;
  }
}

bool TGIFImage::ParseStream() {
  FStatus = gsParse;
  ClearFrames();
  if (FStream->Size() == 0) {
    FStatus = gsNothing;
    return false;
  }
  struct EmptyStream {
    vcl::TMemoryStream& stream;
    ~EmptyStream() { stream.Clear(); }
  } emptyStream{*FStream};

  TLoad load(*this, FStream->Memory() + FStream->Size());
  if (!gif::WalkStream({FStream->Memory(), FStream->Size()}, load)) return false;
  load.Finish();

  // Quirk "image-widened": the logical image reaches every frame's edge.
  FImageWidth = load.ScreenWidth();
  FImageHeight = load.ScreenHeight();
  for (int k = 1; k <= FFrameCount; ++k) {
    const TFrame& f = *Frame(k);
    FImageWidth = std::max(FImageWidth, f.FLeft + f.FWidth);
    FImageHeight = std::max(FImageHeight, f.FTop + f.FHeight);
  }
  MakeComposite();
  FTimer->SetInterval(1);
  Changing();
  DrawCurrentFrame();
  Change();
  FStream->Clear();
  FStatus = gsOk;
  Invalidate();
  return true;
}

void TGIFImage::MakeComposite() {
  FCanvasDC = Canvas()->Handle();
  if (!FBuffers.MakeImage(FCanvasDC, FImageWidth, FImageHeight)) throw vcl::EOutOfMemory();
  if (FAutoSize) SetBounds(Left(), Top(), FImageWidth, FImageHeight);
  FStretching = FStretch && (Width() != FImageWidth || Height() != FImageHeight);
  FMultiFrame = FFrameCount > 1;
  FEmpty = false;
  ApplyOpaqueness();
  // Quirk "mask-only-if-transparent": without one, uncovered pixels are black.
  if (!FBuffers.MakeMask(FCanvasDC, FImageWidth, FImageHeight, FTransparent))
    throw vcl::EOutOfMemory();
}
