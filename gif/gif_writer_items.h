// The items of a written stream and the pixel fetch: every frame is laid
// out with these, whichever thread made its palette and image data.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "gif/byte_sink.h"
#include "gif/gif_encode_info.h"
#include "gif/palette_builder.h"
#include "platform/vcl/memory.h"
#include "platform/vcl/streams.h"

namespace gif_writer {

class TStreamSink final : public gif::TByteSink {
 public:
  explicit TStreamSink(vcl::TMemoryStream& stream) : stream_(stream) {}
  void Write(std::span<const std::uint8_t> bytes) override {
    stream_.Write(bytes.data(), bytes.size());
  }
  void Byte(std::uint8_t b) { stream_.Write(&b, 1); }
  void Word(std::uint32_t w);

 private:
  vcl::TMemoryStream& stream_;
};

// 64-bit sums: any Left and Top may come with any size.
struct TScreenSize {
  std::int64_t width = 0;
  std::int64_t height = 0;
};
TScreenSize ScreenOf(const TGIFEncodeInfo& info);

// A colour table as written: the first `count` entries of a palette (its
// size from the count, the entries past it zero).
struct TColorTable {
  const std::array<gif::TPaletteEntry, 256>& palette;
  int count = 0;
};

// Screen descriptor, the global colour table when there is one and, for an
// animation, the looping extension.
void WriteScreen(TStreamSink& out, const TScreenSize& screen, const TColorTable* global,
                 int frameCount, std::uint16_t loopCount);
// `found`: the frame's transparent colour occurs in it, at `index`.
void WriteGraphicControl(TStreamSink& out, const TGIFEncodeFrame& f, bool found,
                         std::uint8_t index);
// The image descriptor and the frame's local table, when it has one.
void WriteDescriptor(TStreamSink& out, const TGIFEncodeFrame& f, const TColorTable* local);
// One comment extension; nothing for an empty text.
void WriteComment(TStreamSink& out, std::string_view text);

// A bitmap's pixels as 32-bit BGRX rows, top row first: its own rows when
// they have that layout, else a copy.
struct TFramePixels {
  gif::TBGRXPixels view;
  vcl::TBuffer copy;
};
// False when the pixels cannot be read (a side beyond 16 bits, no lines).
bool FetchPixels(vcl::TBitmap& bitmap, TFramePixels& pixels);

}  // namespace gif_writer
