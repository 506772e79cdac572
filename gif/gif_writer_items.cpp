#include "gif/gif_writer_items.h"

#include <algorithm>
#include <cstring>

#include "gif/lzw_encoder.h"
#include "platform/gdi/gdi.h"

namespace gif_writer {

namespace {

// Frame sizes are 16-bit fields in the stream.
constexpr int kMaxFrameSide = 65535;

void WriteTable(TStreamSink& out, const TColorTable& table) {
  const int entries = 1 << gif::BitsNeeded(table.count);
  std::array<std::uint8_t, 768> bytes{};
  for (int i = 0; i < std::min(table.count, 256); ++i) {
    std::memcpy(&bytes[3 * static_cast<std::size_t>(i)],
                table.palette[static_cast<std::size_t>(i)].data(), 3);
  }
  out.Write(std::span<const std::uint8_t>(bytes.data(), 3 * static_cast<std::size_t>(entries)));
}

std::uint8_t TablePacked(const TColorTable& table) {
  return static_cast<std::uint8_t>(0x80 | (gif::BitsNeeded(table.count) - 1));
}

}  // namespace

void TStreamSink::Word(std::uint32_t w) {
  const std::array<std::uint8_t, 2> bytes{static_cast<std::uint8_t>(w),
                                          static_cast<std::uint8_t>(w >> 8)};
  stream_.Write(bytes.data(), bytes.size());
}

TScreenSize ScreenOf(const TGIFEncodeInfo& info) {
  TScreenSize screen;
  for (int k = 1; k <= info.FrameCount; ++k) {
    const TGIFEncodeFrame& f = *info.Frames[static_cast<std::size_t>(k - 1)];
    screen.width = std::max(screen.width, std::int64_t{f.Bitmap->Width()} + f.Left);
    screen.height = std::max(screen.height, std::int64_t{f.Bitmap->Height()} + f.Top);
  }
  return screen;
}

void WriteScreen(TStreamSink& out, const TScreenSize& screen, const TColorTable* global,
                 int frameCount, std::uint16_t loopCount) {
  out.Word(static_cast<std::uint32_t>(screen.width));
  out.Word(static_cast<std::uint32_t>(screen.height));
  out.Byte(global != nullptr ? TablePacked(*global) : 0x00);
  out.Byte(0);
  out.Byte(0);
  if (global != nullptr) WriteTable(out, *global);
  if (frameCount > 1) {
    out.Write({reinterpret_cast<const std::uint8_t*>("\x21\xFF\x0BNETSCAPE2.0\x03\x01"), 16});
    out.Word(loopCount);
    out.Byte(0x00);
  }
}

void WriteGraphicControl(TStreamSink& out, const TGIFEncodeFrame& f, bool found,
                         std::uint8_t index) {
  // A found transparent colour is marked whatever its index, 255 included.
  const bool transparent = f.Transparent && found;
  const std::uint8_t disposal = f.Disposal <= 3 ? f.Disposal : 0;
  out.Byte(0x21);
  out.Byte(0xF9);
  out.Byte(0x04);
  out.Byte(static_cast<std::uint8_t>((disposal << 2) | (transparent ? 1 : 0)));
  out.Word(static_cast<std::uint32_t>(f.Delay / 10));
  out.Byte(transparent ? index : 0);
  out.Byte(0x00);
}

void WriteDescriptor(TStreamSink& out, const TGIFEncodeFrame& f, const TColorTable* local) {
  out.Byte(0x2C);
  out.Word(static_cast<std::uint32_t>(f.Left));
  out.Word(static_cast<std::uint32_t>(f.Top));
  out.Word(static_cast<std::uint32_t>(f.Bitmap->Width()));
  out.Word(static_cast<std::uint32_t>(f.Bitmap->Height()));
  std::uint8_t packed = local != nullptr ? TablePacked(*local) : 0x00;
  if (f.Interlaced) packed |= 0x40;
  out.Byte(packed);
  if (local != nullptr) WriteTable(out, *local);
}

void WriteComment(TStreamSink& out, std::string_view text) {
  if (text.empty()) return;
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
