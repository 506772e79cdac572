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
#include "gif/lzw_encoder.h"
#include "gif/palette_builder.h"
#include "platform/vcl/memory.h"

namespace {

// Frame sizes are 16-bit fields in the stream.
constexpr int kMaxFrameSide = 65535;

class TStreamSink final : public gif::TByteSink {
 public:
  explicit TStreamSink(vcl::TMemoryStream& stream) : stream_(stream) {}
  void Write(std::span<const std::uint8_t> bytes) override {
    stream_.Write(bytes.data(), bytes.size());
  }
  void Byte(std::uint8_t b) { stream_.Write(&b, 1); }
  void Word(std::uint32_t w) {
    const std::array<std::uint8_t, 2> bytes{static_cast<std::uint8_t>(w),
                                            static_cast<std::uint8_t>(w >> 8)};
    stream_.Write(bytes.data(), bytes.size());
  }

 private:
  vcl::TMemoryStream& stream_;
};

void WriteColorTable(TStreamSink& out, const gif::TGIFEncodeState& state) {
  const int entries = 1 << gif::BitsNeeded(state.ColorCount);
  std::array<std::uint8_t, 768> table{};
  for (int i = 0; i < std::min(state.ColorCount, 256); ++i) {
    std::memcpy(&table[3 * i], state.Palette[i].data(), 3);
  }
  out.Write(std::span<const std::uint8_t>(table.data(), 3 * static_cast<std::size_t>(entries)));
}

// The pixels of a bitmap as 32-bit BGRX rows, top row first.
struct TFramePixels {
  BITMAPINFO info{};
  vcl::TBuffer bits;
};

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
  // A side beyond 16 bits cannot be described in the stream; writing its low
  // bits would make the image data disagree with the descriptor.
  if (bitmap.Width() > kMaxFrameSide || bitmap.Height() > kMaxFrameSide) return false;
  // A colour bitmap's rows already have the layout palette extraction reads
  // (blue, green, red, a spare byte; top row first, no gaps): read them in
  // place rather than copying the whole picture first.
  const gdi::BitmapView own = gdi::ViewBitmap(bitmap.Handle());
  if (own.bits != nullptr && own.bitsPerPixel == 32 && own.width > 0 && own.height > 0 &&
      own.stride == static_cast<std::size_t>(own.width) * 4) {
    const std::span<const std::uint8_t> bits(own.bits,
                                             own.stride * static_cast<std::size_t>(own.height));
    if (!gif::BuildPalette(state, {own.width, own.height, bits}, interlaced,
                           static_cast<std::uint32_t>(transparentColor), FStatus))
      return false;
    FStatus = gsOk;
    return true;
  }
  auto pixels = std::make_unique<TFramePixels>();
  BITMAPINFOHEADER& h = pixels->info.bmiHeader;
  h.biSize = 40;
  h.biBitCount = 0;
  // No DC: the canvas's would stay on the caller's bitmap for its lifetime.
  GetDIBits(0, bitmap.Handle(), 0, 0, nullptr, &pixels->info, DIB_RGB_COLORS);
  h.biBitCount = 32;
  if (h.biHeight > 0) h.biHeight = -h.biHeight;
  const std::size_t width = static_cast<std::size_t>(std::max<LONG>(h.biWidth, 0));
  const std::size_t height = static_cast<std::size_t>(-static_cast<std::int64_t>(h.biHeight));
  pixels->bits = vcl::TBuffer((width + 3) / 4 * 4 * height * 4);
  if (GetDIBits(0, bitmap.Handle(), 0, static_cast<UINT>(height), pixels->bits.data(),
                &pixels->info, DIB_RGB_COLORS) == 0)
    return false;
  gif::TBGRXPixels view{static_cast<int>(width), static_cast<int>(height), pixels->bits.span()};
  if (!gif::BuildPalette(state, view, interlaced, static_cast<std::uint32_t>(transparentColor),
                         FStatus))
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

  // 64-bit sums: any Left and Top may come with any size.
  std::int64_t screenWidth = 0;
  std::int64_t screenHeight = 0;
  for (int k = 1; k <= count; ++k) {
    const TGIFEncodeFrame& f = *info.Frames[k - 1];
    screenWidth = std::max(screenWidth, std::int64_t{f.Bitmap->Width()} + f.Left);
    screenHeight = std::max(screenHeight, std::int64_t{f.Bitmap->Height()} + f.Top);
  }

  auto state = std::make_unique<gif::TGIFEncodeState>();
  // A frame's index buffer is made when the frame is first read. Frames read
  // only in the second pass take over the buffer of the frame encoded before
  // them, so an animation with a table per frame keeps one buffer warm.
  std::vector<std::uint8_t> spare;
  auto takeBuffer = [&](int k) {
    std::vector<std::uint8_t>& buf = state->IndexBufs[k];
    if (buf.size() == state->IndexSizes[k]) return;
    if (buf.empty()) buf.swap(spare);
    buf.assign(state->IndexSizes[k], 0);
  };
  for (int k = 1; k <= count; ++k) {
    const TGIFEncodeFrame& f = *info.Frames[k - 1];
    state->IndexSizes[k] =
        static_cast<std::size_t>(f.Bitmap->Width()) * static_cast<std::size_t>(f.Bitmap->Height());
    state->CurFrame = k;
    if (info.OnePalette || k == 1) {
      takeBuffer(k);
      if (!ReadFrameBits(*state, *f.Bitmap, f.Interlaced, f.TransparentColor)) {
        if (info.OnePalette && state->ColorCount > 256 && k >= 2) {
          info.OnePalette = false;  // one palette per frame instead
          continue;
        }
        return false;
      }
    }
  }

  const bool globalTable = count == 1 || info.OnePalette;
  out.Word(static_cast<std::uint32_t>(screenWidth));
  out.Word(static_cast<std::uint32_t>(screenHeight));
  out.Byte(globalTable ? static_cast<std::uint8_t>(0x80 | (gif::BitsNeeded(state->ColorCount) - 1))
                       : 0x00);
  out.Byte(0);
  out.Byte(0);
  if (globalTable) WriteColorTable(out, *state);
  if (count > 1) {
    out.Write({reinterpret_cast<const std::uint8_t*>("\x21\xFF\x0BNETSCAPE2.0\x03\x01"), 16});
    out.Word(info.LoopCount);
    out.Byte(0x00);
  }

  for (int k = 1; k <= count; ++k) {
    const TGIFEncodeFrame& f = *info.Frames[k - 1];
    if (!globalTable) {
      state->ColorCount = 0;
      state->Palette.fill({0, 0, 0});
      state->CurFrame = k;
      takeBuffer(k);
      if (!ReadFrameBits(*state, *f.Bitmap, f.Interlaced, f.TransparentColor)) return false;
    }
    WriteComment(f.Comment);
    // A found transparent colour is marked whatever its index, 255 included.
    const bool transparent = f.Transparent && state->TransFound[k];
    const std::uint8_t disposal = f.Disposal <= 3 ? f.Disposal : 0;
    out.Byte(0x21);
    out.Byte(0xF9);
    out.Byte(0x04);
    out.Byte(static_cast<std::uint8_t>((disposal << 2) | (transparent ? 1 : 0)));
    out.Word(static_cast<std::uint32_t>(f.Delay / 10));
    out.Byte(transparent ? state->TransIndex[k] : 0);
    out.Byte(0x00);

    out.Byte(0x2C);
    out.Word(static_cast<std::uint32_t>(f.Left));
    out.Word(static_cast<std::uint32_t>(f.Top));
    out.Word(static_cast<std::uint32_t>(f.Bitmap->Width()));
    out.Word(static_cast<std::uint32_t>(f.Bitmap->Height()));
    std::uint8_t packed =
        globalTable ? 0x00
                    : static_cast<std::uint8_t>(0x80 | (gif::BitsNeeded(state->ColorCount) - 1));
    if (f.Interlaced) packed |= 0x40;
    out.Byte(packed);
    if (!globalTable) WriteColorTable(out, *state);
    state->CurFrame = k;
    gif::EncodeFrame(*state, out, FStatus);
    if (!globalTable) spare.swap(state->IndexBufs[k]);
  }

  WriteComment(std::string(kGIFCredit));
  out.Byte(0x3B);
  FStatus = gsOk;
  return true;
}
