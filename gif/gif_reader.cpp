// Loading: the file into the memory stream, then one forward pass over its
// blocks. Every read stays inside the stream; data that stops early ends the
// block loop there and keeps the frames read completely.
#include <algorithm>
#include <array>
#include <cstring>

#include "gif/gif_image.h"
#include "platform/gdi/memory_budget.h"
#include "platform/vcl/sysutils.h"

namespace {

constexpr std::array<std::uint16_t, 16> kPowersOfTwo = {
    1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768};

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

// Bytes of a bitmap as the layer counts them: 32-bit colour rows, or 1-bit
// rows padded to 32 bits; a side of 0 still makes a 1 x 1 monochrome one.
std::uint64_t BitmapBytes(std::uint64_t width, std::uint64_t height, bool mono) {
  if (width == 0 || height == 0) return 4;
  return (mono ? (width + 31) / 32 * 4 : width * 4) * height;
}

// Read through its state, not a view: a view marks the pixels as changed.
std::uint64_t SelectedBitmapBytes(HDC dc) {
  if (dc == 0) return 0;
  const gdi::BitmapState state = gdi::GetBitmapState(gdi::CurrentBitmap(dc));
  if (state.width == 0) return 0;
  return BitmapBytes(static_cast<std::uint64_t>(state.width),
                     static_cast<std::uint64_t>(state.height), state.bitsPerPixel == 1);
}

// What a frame about to be read will take: the bitmaps it keeps (its
// picture, its monochrome mask, the two it saves what lies under it in),
// and the working buffers that live beside them while it is read.
struct FrameCost {
  std::uint64_t kept = 0;
  std::uint64_t working = 0;
};

FrameCost CostOf(std::uint64_t width, std::uint64_t height, bool transparent, bool savesUnder) {
  FrameCost cost;
  if (width == 0 || height == 0) return cost;
  const std::uint64_t colour = BitmapBytes(width, height, false);
  const std::uint64_t mono = BitmapBytes(width, height, true);
  cost.kept = colour + (transparent ? mono : 0);
  if (savesUnder) cost.kept += colour + mono;
  cost.working = (width + 3) / 4 * 4 * height;
  if (transparent) cost.working += (width + 31) / 32 * 4 * height;
  return cost;
}

// Refuses, before any memory is touched, a load that the memory bound could
// not hold: the next frame with its working buffers must fit beside what is
// live, and the frames with the composite of the size reached so far must
// fit once the earlier file's composite is gone. Either would fail later,
// after the decoding work.
void CheckFits(const FrameCost& frame, std::uint64_t imageWidth, std::uint64_t imageHeight,
               bool transparent, HDC oldImage, HDC oldMask) {
  const auto image = static_cast<std::int64_t>(BitmapBytes(imageWidth, imageHeight, false));
  const auto mask =
      transparent ? static_cast<std::int64_t>(BitmapBytes(imageWidth, imageHeight, true)) : 0;
  // The old image buffer goes before the new one is made, the old mask
  // buffer only before the new mask.
  const std::int64_t composite =
      image - static_cast<std::int64_t>(SelectedBitmapBytes(oldImage)) +
      std::max<std::int64_t>(0, mask - static_cast<std::int64_t>(SelectedBitmapBytes(oldMask)));
  const std::int64_t beside =
      std::max<std::int64_t>(static_cast<std::int64_t>(frame.working), composite);
  const std::uint64_t bytes =
      frame.kept + static_cast<std::uint64_t>(std::max<std::int64_t>(beside, 0));
  if (bytes > gdi::kLiveMemoryLimit || !gdi::ReserveMemory(static_cast<std::size_t>(bytes)))
    throw vcl::EOutOfMemory();
  gdi::ReleaseMemory(static_cast<std::size_t>(bytes));
}

}  // namespace

void TGIFImage::SetFileName(const std::string& value) {
  if (value == FFileName) return;
  LoadFromFile(value);
}

bool TGIFImage::LoadFromFile(const std::string& fileName) {
  if (!vcl::FileExists(fileName)) {
    FStatus = gsNoFile;
    return false;
  }
  FFileName = fileName;
  FStream->LoadFromFile(fileName);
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
  std::array<std::uint8_t, 6> pending{};
  if (FStream->Size() == 0) {
    FStatus = gsNothing;
    return false;
  }
  struct EmptyStream {
    vcl::TMemoryStream& stream;
    ~EmptyStream() { stream.Clear(); }
  } emptyStream{*FStream};

  const std::uint8_t* p = FStream->Memory();
  const std::uint8_t* const end = p + FStream->Size();
  // Shorter than header and screen descriptor: refused like a non-GIF.
  if (end - p < 13 || std::memcmp(p, "GIF", 3) != 0) return false;
  p += 6;
  const std::int32_t screenWidth = p[0] | (p[1] << 8);
  const std::int32_t screenHeight = p[2] | (p[3] << 8);
  const std::uint8_t screenPacked = p[4];
  p += 7;
  CheckFits({}, screenWidth, screenHeight, false, FImageDC, FMaskDC);

  bool dataEnded = false;
  if (screenPacked & 0x80) {
    FColorBits = (screenPacked & 7) + 1;
    std::size_t bytes = 3u * kPowersOfTwo[FColorBits];
    if (static_cast<std::size_t>(end - p) < bytes) {
      bytes = static_cast<std::size_t>(end - p);
      dataEnded = true;
    }
    std::memcpy(FGlobalPalette.data(), p, bytes);
    p += bytes;
  } else {
    FGlobalPalette.fill(0);
  }

  std::int64_t imageWidth = screenWidth;
  std::int64_t imageHeight = screenHeight;
  while (!dataEnded && p < end) {
    const std::uint8_t* const turn = p;
    const std::size_t left = static_cast<std::size_t>(end - p);
    if (*p == 0x21) {
      if (left < 2) break;
      const std::uint8_t label = p[1];
      if (label == 0xF9) {
        if (left < 8) break;
        std::memcpy(pending.data(), p + 2, pending.size());
        p += 8;
      } else if (label == 0xFE) {
        p += 2;
        dataEnded = !SkipSubBlocks(p, end);
      } else if (label == 0xFF && left >= 14 && std::memcmp(p + 3, "NETSCAPE", 8) == 0 &&
                 std::memcmp(p + 11, "2.0", 3) == 0) {
        if (left < 18) break;
        FLoopCount = p[16] | (p[17] << 8);
        // Sub-block by sub-block, so a further sub-block is passed too.
        p += 2;
        dataEnded = !SkipSubBlocks(p, end);
      } else if (label == 0x01 || label == 0xFF) {
        // The header sub-block by its length byte, then the data sub-blocks.
        p += 2;
        if (p >= end || static_cast<std::size_t>(end - p - 1) < *p) break;
        p += 1 + *p;
        dataEnded = !SkipSubBlocks(p, end);
      }
    } else if (*p == 0x2C) {
      if (FFrameCount == kMaxFrames) break;
      if (left < 10) break;
      const std::uint8_t packed = p[9];
      const std::size_t table = (packed & 0x80) ? 3u * kPowersOfTwo[(packed & 7) + 1] : 0;
      if (left < 10 + table) break;
      imageWidth = std::max<std::int64_t>(imageWidth, (p[1] | (p[2] << 8)) + (p[5] | (p[6] << 8)));
      imageHeight =
          std::max<std::int64_t>(imageHeight, (p[3] | (p[4] << 8)) + (p[7] | (p[8] << 8)));
      const bool transparent = (pending[1] & 1) != 0;
      const bool savesUnder = ((pending[1] >> 2) & 7) == 3;
      CheckFits(CostOf(p[5] | (p[6] << 8), p[7] | (p[8] << 8), transparent, savesUnder), imageWidth,
                imageHeight, FTransparent || transparent, FImageDC, FMaskDC);
      ++FFrameCount;
      FFrames[FFrameCount - 1] = std::make_unique<TFrameCell>();
      FFrames[FFrameCount - 1]->Frame = std::make_unique<TFrame>(this);
      TFrame& frame = *FFrames[FFrameCount - 1]->Frame;
      frame.ReadFrame(p, end, FGlobalPalette.data(), pending.data());
      FColorBits = std::max(FColorBits, frame.FColorBits);
      FTransparent = FTransparent || frame.FTransparent;
      pending.fill(0);
    } else {
      break;  // the trailer, or a byte that starts no block
    }
    if (p == turn) break;
  }

  FImageWidth = screenWidth;
  FImageHeight = screenHeight;
  for (int k = 1; k <= FFrameCount; ++k) {
    const TFrame& f = *Frame(k);
    FImageWidth = std::max(FImageWidth, f.FLeft + f.FWidth);
    FImageHeight = std::max(FImageHeight, f.FTop + f.FHeight);
  }
  ReleaseBuffer(FImageDC, FImageOldBitmap);
  FCanvasDC = Canvas()->Handle();
  FImageDC = CreateCompatibleDC(FCanvasDC);
  HBITMAP image = CreateCompatibleBitmap(FCanvasDC, FImageWidth, FImageHeight);
  if (!image) throw vcl::EOutOfMemory();
  FImageOldBitmap = SelectObject(FImageDC, image);
  if (FAutoSize) SetBounds(Left(), Top(), FImageWidth, FImageHeight);
  FStretching = FStretch && (Width() != FImageWidth || Height() != FImageHeight);
  auto style = ControlStyle();
  if (FVisible && !FTransparent &&
      (FTile || FStretching || (FImageWidth >= Width() && FImageHeight >= Height()))) {
    style.Include(vcl::csOpaque);
  } else {
    style.Exclude(vcl::csOpaque);
  }
  SetControlStyle(style);
  FMultiFrame = FFrameCount > 1;
  FEmpty = false;
  // The image buffer starts black: CreateCompatibleBitmap zero-fills, so no
  // BLACKNESS pass over it (a third of a large still picture's load).
  ReleaseBuffer(FMaskDC, FMaskOldBitmap);
  if (FTransparent) {
    FMaskDC = CreateCompatibleDC(FCanvasDC);
    HBITMAP mask = CreateBitmap(FImageWidth, FImageHeight, 1, 1, nullptr);
    if (!mask) throw vcl::EOutOfMemory();
    FMaskOldBitmap = SelectObject(FMaskDC, mask);
    PatBlt(FMaskDC, 0, 0, FImageWidth, FImageHeight, WHITENESS);
  }
  FTimer->SetInterval(1);
  Changing();
  DrawCurrentFrame();
  Change();
  FStream->Clear();
  FStatus = gsOk;
  Invalidate();
  return true;
}
