// Writing a list of bitmaps as a GIF89a stream into FStream.
#include <string>

#include "gif/gif_credit.h"
#include "gif/gif_image.h"
#include "gif/gif_writer_frames.h"
#include "gif/gif_writer_items.h"
#include "gif/palette_builder.h"

void TGIFImage::WriteComment(const std::string& text) {
  gif_writer::TStreamSink out(*FStream);
  gif_writer::WriteComment(out, text);
}

bool TGIFImage::ReadFrameBits(gif::TGIFEncodeState& state, vcl::TBitmap& bitmap, bool interlaced,
                              vcl::TColor transparentColor) {
  // Set before the fetch, so a bitmap that cannot be read returns with gsDIB standing.
  FStatus = gsDIB;
  gif_writer::TFramePixels pixels;
  if (!gif_writer::FetchPixels(bitmap, pixels)) return false;
  if (!gif::BuildPalette(state, pixels.view, interlaced,
                         static_cast<std::uint32_t>(transparentColor), FStatus))
    return false;
  FStatus = gsOk;
  return true;
}

// A false return leaves in FStream what was written so far, and info.OnePalette comes back false
// when a later frame takes the shared palette past 256 colours.
bool TGIFImage::EncodeGIF(TGIFEncodeInfo& info) {
  FStatus = gsNothing;
  FStream->Clear();
  gif_writer::TStreamSink out(*FStream);
  // Six bytes, which keeps the literal's closing null out of the stream.
  out.Write({reinterpret_cast<const std::uint8_t*>("GIF89a"), 6});
  // More frames than the tables hold: refuse before reading any of them.
  if (info.FrameCount < 0 || info.FrameCount > gif::kMaxFrames) return false;
  if (!gif_writer::WriteFrames(info, out, FStatus)) return false;
  WriteComment(std::string(kGIFCredit));
  // The GIF trailer: it ends the stream, so the credit comment has to go before it.
  out.Byte(0x3B);
  FStatus = gsOk;
  return true;
}
