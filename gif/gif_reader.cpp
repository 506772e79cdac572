// Loading: the file into the memory stream, then one forward pass over its
// blocks. Every read stays inside the stream; data that stops early ends the
// block loop there and keeps the frames read completely.
#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "gif/gif_format.h"
#include "gif/gif_image.h"
#include "gif/worker_pool.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/memory_budget.h"
#include "platform/vcl/sysutils.h"

namespace {

// Passes sub-blocks up to and including the zero terminator; false when the
// data ends first (p is then at end).
bool SkipSubBlocks(const std::uint8_t*& p, const std::uint8_t* end) {
  while (p < end) {
    const std::uint8_t n = *p++;
    if (n == 0) return true;
    if (static_cast<std::size_t>(end - p) < n) break;
    p += n;
  }
  p = end;
  return false;
}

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
bool Fits(const FrameCost& frame, std::uint64_t imageWidth, std::uint64_t imageHeight,
          bool transparent, HDC oldImage, HDC oldMask) {
  const auto image =
      static_cast<std::int64_t>(BitmapBytes(imageWidth, imageHeight, gdi::BitmapKind::kColor));
  const auto mask = transparent ? static_cast<std::int64_t>(BitmapBytes(
                                      imageWidth, imageHeight, gdi::BitmapKind::kMonochrome))
                                : 0;
  // The old image buffer goes before the new one is made, the old mask
  // buffer only before the new mask.
  const std::int64_t composite =
      image - static_cast<std::int64_t>(SelectedBitmapBytes(oldImage)) +
      std::max<std::int64_t>(0, mask - static_cast<std::int64_t>(SelectedBitmapBytes(oldMask)));
  const std::int64_t beside =
      std::max<std::int64_t>(static_cast<std::int64_t>(frame.working), composite);
  const std::uint64_t bytes =
      frame.kept + static_cast<std::uint64_t>(std::max<std::int64_t>(beside, 0));
  gdi::TReservation trial;
  return trial.Reserve(bytes);
}

void CheckFits(const FrameCost& frame, std::uint64_t imageWidth, std::uint64_t imageHeight,
               bool transparent, HDC oldImage, HDC oldMask) {
  if (!Fits(frame, imageWidth, imageHeight, transparent, oldImage, oldMask))
    throw vcl::EOutOfMemory();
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

using gif::kBatchPixels;

// One forward pass over the blocks after the screen descriptor: each turn
// looks at the byte at the position and hands the block to its function,
// which passes it and tells whether the walk goes on. Every read stays
// before `end`; data that stops inside a block ends the walk.
class TBlockWalk {
 public:
  TBlockWalk(TGIFImage& image, const std::uint8_t* p, const std::uint8_t* end)
      : image_(image), p_(p), end_(end) {}

  // Header and screen descriptor; false when the data is no GIF. Leaves
  // the position after the global colour table.
  bool ReadScreen();
  // Walks the blocks; every frame's bitmaps are made when it returns.
  void Run() {
    while (p_ < end_ && ReadBlock()) {
    }
    PostBatch();
    if (pool_) pool_->Close();
    while (!inFlight_.empty()) FinishOldest();
  }
  std::int32_t ScreenWidth() const { return screenWidth_; }
  std::int32_t ScreenHeight() const { return screenHeight_; }

 private:
  std::size_t Left() const { return static_cast<std::size_t>(end_ - p_); }
  bool ReadBlock();
  bool ReadExtension();
  bool ReadGraphicControl();
  bool ReadApplication();
  bool SkipComment();
  bool SkipPlainText();
  bool ReadImage();
  // Makes the bitmaps of the oldest frame in flight, once decoded.
  void FinishOldest();
  // Posts the frames not posted yet as one job.
  void PostBatch();

  TGIFImage& image_;
  const std::uint8_t* p_;
  const std::uint8_t* const end_;
  std::int32_t screenWidth_ = 0;
  std::int32_t screenHeight_ = 0;
  // The pending control bytes: the last graphic control extension's six,
  // handed to the next image and zeroed after it.
  std::array<std::uint8_t, 6> pending_{};
  // The logical image as far as the frames read so far reach, for the
  // memory check before each frame.
  std::int64_t reachedWidth_ = 0;
  std::int64_t reachedHeight_ = 0;
  // Frames read but not yet made, oldest first, the last of them in
  // `unposted_`, not handed over yet; declared before the pool, so that the
  // workers are joined before the buffers they write go, also when the walk
  // fails.
  std::deque<TInFlight> inFlight_;
  gif::TFrameBatch<TInFlight> unposted_;
  std::uint64_t inFlightPixels_ = 0;
  std::uint64_t readPixels_ = 0;
  const std::uint64_t threadsFrom_ = gif::ThreadsFrom();
  // Made once the frames read reach threadsFrom_ pixels.
  std::optional<gif::TWorkerPool> pool_;
  // In flight: a few frames a thread, or more while they are small.
  std::size_t windowFrames_ = 2;
  std::uint64_t windowPixels_ = 4 * kBatchPixels;
};

void TBlockWalk::PostBatch() {
  if (unposted_.Size() == 0) return;
  if (!pool_ && readPixels_ >= threadsFrom_) {
    pool_.emplace();
    const auto slots = static_cast<std::size_t>(pool_->Slots());
    windowFrames_ = 2 * slots;
    windowPixels_ = 4 * kBatchPixels * slots;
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

void TBlockWalk::FinishOldest() {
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

bool TBlockWalk::ReadScreen() {
  // Shorter than header and screen descriptor: refused like a non-GIF. The
  // version bytes are not looked at.
  if (Left() < 13 || std::memcmp(p_, "GIF", 3) != 0) return false;
  p_ += 6;
  screenWidth_ = gif::ReadWord(p_);
  screenHeight_ = gif::ReadWord(p_ + 2);
  const std::uint8_t packed = p_[4];
  p_ += 7;
  CheckFits({}, screenWidth_, screenHeight_, false, image_.FImageDC, image_.FMaskDC);
  reachedWidth_ = screenWidth_;
  reachedHeight_ = screenHeight_;
  if (packed & 0x80) {
    image_.FColorBits = (packed & 7) + 1;
    // A cut table is kept as far as it goes; the walk then finds no block.
    const std::size_t bytes = std::min(gif::ColorTableBytes(packed), Left());
    std::memcpy(image_.FGlobalPalette.data(), p_, bytes);
    p_ += bytes;
  } else {
    image_.FGlobalPalette.fill(0);
  }
  return true;
}

bool TBlockWalk::ReadBlock() {
  if (*p_ == 0x21) return ReadExtension();
  if (*p_ == 0x2C) return ReadImage();
  // Quirk "stray-byte-ends": the trailer, or a byte that starts no block.
  return false;
}

bool TBlockWalk::ReadExtension() {
  if (Left() < 2) return false;
  switch (p_[1]) {
    case 0xF9:
      return ReadGraphicControl();
    case 0xFE:
      return SkipComment();
    case 0xFF:
      return ReadApplication();
    case 0x01:
      return SkipPlainText();
    default:
      // Quirk "unknown-extension-ends": its length is not trusted.
      return false;
  }
}

bool TBlockWalk::ReadGraphicControl() {
  // Quirk "gce-fixed-length": 8 bytes whatever its block size byte says.
  if (Left() < 8) return false;
  std::memcpy(pending_.data(), p_ + 2, pending_.size());
  p_ += 8;
  return true;
}

bool TBlockWalk::ReadApplication() {
  // Quirk "netscape-loop-only": only the looping extension is read.
  if (Left() < 14 || std::memcmp(p_ + 3, "NETSCAPE", 8) != 0 || std::memcmp(p_ + 11, "2.0", 3) != 0)
    return SkipPlainText();
  if (Left() < 18) return false;
  image_.FLoopCount = gif::ReadWord(p_ + 16);
  // Sub-block by sub-block, so a further sub-block is passed too.
  p_ += 2;
  return SkipSubBlocks(p_, end_);
}

bool TBlockWalk::SkipComment() {
  p_ += 2;
  return SkipSubBlocks(p_, end_);
}

// Also any application extension but the looping one.
bool TBlockWalk::SkipPlainText() {
  // Quirk "plain-text-skipped": its text is never drawn. The header
  // sub-block by its length byte, then the data sub-blocks.
  p_ += 2;
  if (p_ >= end_ || static_cast<std::size_t>(end_ - p_ - 1) < *p_) return false;
  p_ += 1 + *p_;
  return SkipSubBlocks(p_, end_);
}

bool TBlockWalk::ReadImage() {
  // Quirk "at-most-256-images": the 257th and all after it are not read.
  if (image_.FFrameCount == TGIFImage::kMaxFrames) return false;
  // Quirk "cut-table-drops-frame": no frame for a cut descriptor or table.
  if (Left() < 10) return false;
  const std::uint8_t packed = p_[9];
  const std::size_t table = (packed & 0x80) ? gif::ColorTableBytes(packed) : 0;
  if (Left() < 10 + table) return false;
  const std::uint16_t width = gif::ReadWord(p_ + 5);
  const std::uint16_t height = gif::ReadWord(p_ + 7);
  reachedWidth_ = std::max<std::int64_t>(reachedWidth_, gif::ReadWord(p_ + 1) + width);
  reachedHeight_ = std::max<std::int64_t>(reachedHeight_, gif::ReadWord(p_ + 3) + height);
  const bool transparent = (pending_[1] & 1) != 0;
  const bool savesUnder = ((pending_[1] >> 2) & 7) == 3;
  const FrameCost cost = CostOf(width, height, transparent, savesUnder);
  const bool anyTransparent = image_.FTransparent || transparent;
  // The frames in flight count as made; near the bound fewer are let in,
  // down to none, when the check is that of a frame read on its own.
  const std::uint64_t pixels = std::uint64_t{width} * height;
  while ((inFlight_.size() >= windowFrames_ && inFlightPixels_ + pixels > windowPixels_) ||
         (!inFlight_.empty() && !Fits(cost, reachedWidth_, reachedHeight_, anyTransparent,
                                      image_.FImageDC, image_.FMaskDC)))
    FinishOldest();
  CheckFits(cost, reachedWidth_, reachedHeight_, anyTransparent, image_.FImageDC, image_.FMaskDC);
  // Quirk "every-image-a-frame": 0-delay images included.
  ++image_.FFrameCount;
  auto& cell = image_.FFrames[image_.FFrameCount - 1];
  cell = std::make_unique<TFrameCell>();
  cell->Frame = std::make_unique<TFrame>(&image_);
  TFrame& frame = *cell->Frame;
  TInFlight& job = inFlight_.emplace_back(&frame, cost.kept - cost.saved);
  if (!frame.BeginRead(p_, end_, image_.FGlobalPalette.data(), pending_.data(), job.decode)) {
    inFlight_.pop_back();
    return true;
  }
  // The decoder leaves the data after its terminator, where the sub-blocks
  // end, so the walk goes on from there at once.
  if (p_ < end_) ++p_;
  SkipSubBlocks(p_, end_);
  job.pixels = pixels;
  inFlightPixels_ += pixels;
  readPixels_ += pixels;
  if (unposted_.Add(&job, pixels)) PostBatch();
  image_.FColorBits = std::max(image_.FColorBits, frame.FColorBits);
  image_.FTransparent = image_.FTransparent || frame.FTransparent;
  pending_.fill(0);
  return true;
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

  TBlockWalk walk(*this, FStream->Memory(), FStream->Memory() + FStream->Size());
  if (!walk.ReadScreen()) return false;
  walk.Run();

  // Quirk "image-widened": the logical image reaches every frame's edge.
  FImageWidth = walk.ScreenWidth();
  FImageHeight = walk.ScreenHeight();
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
