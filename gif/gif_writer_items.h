// The writer's stream items and its pixel fetch, shared by the one-thread
// writer and the one that spreads the frames over workers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "gif/byte_sink.h"
#include "gif/encode_state.h"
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

// Screen descriptor, global colour table and, for an animation, the
// looping extension.
void WriteScreen(TStreamSink& out, const TScreenSize& screen, bool globalTable,
                 const gif::TGIFEncodeState& state, int count, std::uint16_t loopCount);
void WriteGraphicControl(TStreamSink& out, const TGIFEncodeFrame& f,
                         const gif::TGIFEncodeState& state, int k);
// The image descriptor and, without a global table, the local one from the
// state's palette.
void WriteDescriptor(TStreamSink& out, const TGIFEncodeFrame& f, bool globalTable,
                     const gif::TGIFEncodeState& state);

// A bitmap's pixels as 32-bit BGRX rows, top row first: its own rows when
// they have that layout, else a copy.
struct TFramePixels {
  gif::TBGRXPixels view;
  vcl::TBuffer copy;
};
// False when the pixels cannot be read (a side beyond 16 bits, no lines).
bool FetchPixels(vcl::TBitmap& bitmap, TFramePixels& pixels);

}  // namespace gif_writer

class TGIFImage;
// The frames of an animation (two or more) spread over the workers: the
// pixels fetched and FStatus set here, palettes and image data made on the
// workers, written in frame order. The stream, FStatus and info.OnePalette
// end as the one-thread writer leaves them. Writes everything from the
// screen descriptor to the last frame's data.
bool EncodeFramesInParallel(TGIFImage& image, TGIFEncodeInfo& info, gif::TGIFEncodeState& state,
                            gif_writer::TStreamSink& out, const gif_writer::TScreenSize& screen);
