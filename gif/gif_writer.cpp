// Writing a list of bitmaps as a GIF89a stream into FStream.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string_view>

#include "gif/byte_sink.h"
#include "gif/encode_state.h"
#include "gif/gif_credit.h"
#include "gif/gif_image.h"
#include "gif/gif_writer_items.h"
#include "gif/lzw_encoder.h"
#include "gif/palette_builder.h"
#include "gif/worker_pool.h"
#include "platform/gdi/memory_budget.h"
#include "platform/vcl/memory.h"
#include "platform/vcl/sysutils.h"

namespace gif_writer {

void TStreamSink::Word(std::uint32_t w) {
  const std::array<std::uint8_t, 2> bytes{static_cast<std::uint8_t>(w),
                                          static_cast<std::uint8_t>(w >> 8)};
  stream_.Write(bytes.data(), bytes.size());
}

namespace {

// Frame sizes are 16-bit fields in the stream.
constexpr int kMaxFrameSide = 65535;

void WriteColorTable(TStreamSink& out, const gif::TGIFEncodeState& state) {
  const int entries = 1 << gif::BitsNeeded(state.ColorCount);
  std::array<std::uint8_t, 768> table{};
  for (int i = 0; i < std::min(state.ColorCount, 256); ++i) {
    std::memcpy(&table[3 * i], state.Palette[i].data(), 3);
  }
  out.Write(std::span<const std::uint8_t>(table.data(), 3 * static_cast<std::size_t>(entries)));
}

std::uint8_t TablePacked(const gif::TGIFEncodeState& state) {
  return static_cast<std::uint8_t>(0x80 | (gif::BitsNeeded(state.ColorCount) - 1));
}

}  // namespace

TScreenSize ScreenOf(const TGIFEncodeInfo& info) {
  TScreenSize screen;
  for (int k = 1; k <= info.FrameCount; ++k) {
    const TGIFEncodeFrame& f = *info.Frames[k - 1];
    screen.width = std::max(screen.width, std::int64_t{f.Bitmap->Width()} + f.Left);
    screen.height = std::max(screen.height, std::int64_t{f.Bitmap->Height()} + f.Top);
  }
  return screen;
}

void WriteScreen(TStreamSink& out, const TScreenSize& screen, bool globalTable,
                 const gif::TGIFEncodeState& state, int count, std::uint16_t loopCount) {
  out.Word(static_cast<std::uint32_t>(screen.width));
  out.Word(static_cast<std::uint32_t>(screen.height));
  out.Byte(globalTable ? TablePacked(state) : 0x00);
  out.Byte(0);
  out.Byte(0);
  if (globalTable) WriteColorTable(out, state);
  if (count > 1) {
    out.Write({reinterpret_cast<const std::uint8_t*>("\x21\xFF\x0BNETSCAPE2.0\x03\x01"), 16});
    out.Word(loopCount);
    out.Byte(0x00);
  }
}

void WriteGraphicControl(TStreamSink& out, const TGIFEncodeFrame& f,
                         const gif::TGIFEncodeState& state, int k) {
  // A found transparent colour is marked whatever its index, 255 included.
  const bool transparent = f.Transparent && state.TransFound[k];
  const std::uint8_t disposal = f.Disposal <= 3 ? f.Disposal : 0;
  out.Byte(0x21);
  out.Byte(0xF9);
  out.Byte(0x04);
  out.Byte(static_cast<std::uint8_t>((disposal << 2) | (transparent ? 1 : 0)));
  out.Word(static_cast<std::uint32_t>(f.Delay / 10));
  out.Byte(transparent ? state.TransIndex[k] : 0);
  out.Byte(0x00);
}

void WriteDescriptor(TStreamSink& out, const TGIFEncodeFrame& f, bool globalTable,
                     const gif::TGIFEncodeState& state) {
  out.Byte(0x2C);
  out.Word(static_cast<std::uint32_t>(f.Left));
  out.Word(static_cast<std::uint32_t>(f.Top));
  out.Word(static_cast<std::uint32_t>(f.Bitmap->Width()));
  out.Word(static_cast<std::uint32_t>(f.Bitmap->Height()));
  std::uint8_t packed = globalTable ? 0x00 : TablePacked(state);
  if (f.Interlaced) packed |= 0x40;
  out.Byte(packed);
  if (!globalTable) WriteColorTable(out, state);
}

bool FetchPixels(vcl::TBitmap& bitmap, TFramePixels& pixels) {
  // A side beyond 16 bits cannot be described in the stream; writing its low
  // bits would make the image data disagree with the descriptor.
  if (bitmap.Width() > kMaxFrameSide || bitmap.Height() > kMaxFrameSide) return false;
  // A colour bitmap's rows already have the layout palette extraction reads
  // (blue, green, red, a spare byte; top row first, no gaps): read them in
  // place rather than copying the whole picture first. Not a picture that
  // holds indices (a loaded frame's): a view would keep it at four bytes a
  // pixel, so it is copied through its table.
  if (!gdi::HoldsIndices(bitmap.Handle())) {
    const gdi::BitmapView own = gdi::ViewBitmap(bitmap.Handle());
    if (own.bits != nullptr && own.bitsPerPixel == 32 && own.width > 0 && own.height > 0 &&
        own.stride == static_cast<std::size_t>(own.width) * 4) {
      pixels.view = {own.width, own.height,
                     std::span<const std::uint8_t>(
                         own.bits, own.stride * static_cast<std::size_t>(own.height))};
      return true;
    }
  }
  BITMAPINFO info{};
  BITMAPINFOHEADER& h = info.bmiHeader;
  h.biSize = 40;
  h.biBitCount = 0;
  // No DC: the canvas's would stay on the caller's bitmap for its lifetime.
  GetDIBits(0, bitmap.Handle(), 0, 0, nullptr, &info, DIB_RGB_COLORS);
  h.biBitCount = 32;
  if (h.biHeight > 0) h.biHeight = -h.biHeight;
  const std::size_t width = static_cast<std::size_t>(std::max<LONG>(h.biWidth, 0));
  const std::size_t height = static_cast<std::size_t>(-static_cast<std::int64_t>(h.biHeight));
  pixels.copy = vcl::TBuffer((width + 3) / 4 * 4 * height * 4);
  if (GetDIBits(0, bitmap.Handle(), 0, static_cast<UINT>(height), pixels.copy.data(), &info,
                DIB_RGB_COLORS) == 0)
    return false;
  pixels.view = {static_cast<int>(width), static_cast<int>(height), pixels.copy.span()};
  return true;
}

}  // namespace gif_writer

namespace {

using namespace gif_writer;

// A frame's index buffer is made when the frame is first read. Frames read
// only in the second pass take over the buffer of the frame encoded before
// them, so an animation with a table per frame keeps one buffer warm. Each
// buffer is held against the memory bound while it lives: with one palette
// every frame's does at once.
class TIndexBuffers {
 public:
  explicit TIndexBuffers(gif::TGIFEncodeState& state) : state_(state) {}
  void Take(int k) {
    std::vector<std::uint8_t>& buf = state_.IndexBufs[k];
    if (buf.size() == state_.IndexSizes[k]) return;
    if (buf.empty()) {
      buf.swap(spare_);
      reserved_[k] = std::move(spareReserved_);
    }
    if (!reserved_[k].Reserve(state_.IndexSizes[k])) throw vcl::EOutOfMemory();
    buf.assign(state_.IndexSizes[k], 0);
  }
  void GiveBack(int k) {
    spare_.swap(state_.IndexBufs[k]);
    spareReserved_ = std::move(reserved_[k]);
  }

 private:
  gif::TGIFEncodeState& state_;
  std::vector<std::uint8_t> spare_;
  std::array<gdi::TReservation, TGIFImage::kMaxFrames + 1> reserved_;
  gdi::TReservation spareReserved_;
};

// The first pass: with one palette every frame is read into it, else only
// the first. False when a frame cannot be read; a palette that overflows
// after the first frame turns into one palette per frame instead.
bool ReadFirstPass(TGIFImage& image, TGIFEncodeInfo& info, gif::TGIFEncodeState& state,
                   TIndexBuffers& buffers) {
  for (int k = 1; k <= info.FrameCount; ++k) {
    const TGIFEncodeFrame& f = *info.Frames[k - 1];
    state.IndexSizes[k] =
        static_cast<std::size_t>(f.Bitmap->Width()) * static_cast<std::size_t>(f.Bitmap->Height());
    state.CurFrame = k;
    if (info.OnePalette || k == 1) {
      buffers.Take(k);
      if (!image.ReadFrameBits(state, *f.Bitmap, f.Interlaced, f.TransparentColor)) {
        if (info.OnePalette && state.ColorCount > 256 && k >= 2) {
          info.OnePalette = false;
          continue;
        }
        return false;
      }
    }
  }
  return true;
}

}  // namespace

void TGIFImage::WriteComment(const std::string& text) {
  if (text.empty()) return;
  TStreamSink out(*FStream);
  out.Byte(0x21);
  out.Byte(0xFE);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  for (std::size_t done = 0; done < text.size();) {
    const std::size_t n = std::min<std::size_t>(255, text.size() - done);
    out.Byte(static_cast<std::uint8_t>(n));
    out.Write({bytes + done, n});
    done += n;
  }
  out.Byte(0x00);
}

bool TGIFImage::ReadFrameBits(gif::TGIFEncodeState& state, vcl::TBitmap& bitmap, bool interlaced,
                              vcl::TColor transparentColor) {
  FStatus = gsDIB;
  TFramePixels pixels;
  if (!FetchPixels(bitmap, pixels)) return false;
  if (!gif::BuildPalette(state, pixels.view, interlaced,
                         static_cast<std::uint32_t>(transparentColor), FStatus))
    return false;
  FStatus = gsOk;
  return true;
}

bool TGIFImage::EncodeGIF(TGIFEncodeInfo& info) {
  FStatus = gsNothing;
  FStream->Clear();
  TStreamSink out(*FStream);
  out.Write({reinterpret_cast<const std::uint8_t*>("GIF89a"), 6});
  // More frames than the tables hold: refuse before reading any of them.
  if (info.FrameCount < 0 || info.FrameCount > kMaxFrames) return false;
  const int count = info.FrameCount;
  const TScreenSize screen = ScreenOf(info);

  auto state = std::make_unique<gif::TGIFEncodeState>();
  if (count >= 2 && gif::WorkerCount() > 1) {
    if (!EncodeFramesInParallel(*this, info, *state, out, screen)) return false;
    WriteComment(std::string(kGIFCredit));
    out.Byte(0x3B);
    FStatus = gsOk;
    return true;
  }
  TIndexBuffers buffers(*state);
  if (!ReadFirstPass(*this, info, *state, buffers)) return false;
  const bool globalTable = count == 1 || info.OnePalette;
  WriteScreen(out, screen, globalTable, *state, count, info.LoopCount);

  for (int k = 1; k <= count; ++k) {
    const TGIFEncodeFrame& f = *info.Frames[k - 1];
    if (!globalTable) {
      state->ColorCount = 0;
      state->Palette.fill({0, 0, 0});
      state->CurFrame = k;
      buffers.Take(k);
      if (!ReadFrameBits(*state, *f.Bitmap, f.Interlaced, f.TransparentColor)) return false;
    }
    WriteComment(f.Comment);
    WriteGraphicControl(out, f, *state, k);
    WriteDescriptor(out, f, globalTable, *state);
    state->CurFrame = k;
    gif::EncodeFrame(*state, out, FStatus);
    if (!globalTable) buffers.GiveBack(k);
  }

  WriteComment(std::string(kGIFCredit));
  out.Byte(0x3B);
  FStatus = gsOk;
  return true;
}
