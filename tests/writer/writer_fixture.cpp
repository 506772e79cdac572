/*
 * Supplies both sides of a writer test. Bitmaps made from colour lists go into encode frames that
 * a frame list owns, and the writer's input refers to them by plain pointer, so the list must
 * outlive that input. A stream builder appends the expected bytes in the order of its calls and
 * returns itself for chaining. Its image data come from the real LZW encoder, so a stream test
 * checks the layout around the codes rather than the codes themselves. A diff then finds the first
 * byte where both streams part.
 */
#include "tests/writer/writer_fixture.h"

#include <algorithm>
#include <sstream>

#include "gif/byte_sink.h"
#include "gif/gif_credit.h"
#include "gif/lzw_encoder.h"

namespace writer_test {

TWriterApp::TWriterApp() {
  form = app.NewForm(64, 64);
  gif = vcl::Create<TGIFImage>(form);
  gif->SetParent(form);
}

// Copies the bytes, so the result no longer depends on the control's stream.
TBytes TWriterApp::Stream() const {
  const std::uint8_t* p = gif->FStream->Memory();
  return TBytes(p, p + gif->FStream->Size());
}

std::unique_ptr<vcl::TBitmap> MakeBitmap(int width, int height,
                                         std::span<const std::uint32_t> rgb) {
  auto bitmap = std::make_unique<vcl::TBitmap>();
  bitmap->SetSize(width, height);
  // With a zero side there are no pixels to fill, and rgb is not read; otherwise rgb must hold
  // width * height colours.
  if (width > 0 && height > 0) {
    gdi::BitmapView v = gdi::ViewBitmap(bitmap->Handle());
    for (int y = 0; y < height; ++y) {
      // Rows start v.stride bytes apart, so each is found from the stride and not from width * 4.
      auto* row = reinterpret_cast<std::uint32_t*>(v.bits + v.stride * static_cast<std::size_t>(y));
      for (int x = 0; x < width; ++x)
        row[x] = rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(x)];
    }
  }
  return bitmap;
}

std::vector<std::uint32_t> BitmapPixels(const vcl::TBitmap& bitmap) {
  std::vector<std::uint32_t> out;
  gdi::BitmapView v = gdi::ViewBitmap(bitmap.Handle());
  for (int y = 0; y < v.height; ++y)
    for (int x = 0; x < v.width; ++x)
      out.push_back(testing_support::PixelAt(bitmap.Handle(), x, y));
  return out;
}

TGIFEncodeFrame& TFrameList::Add(int width, int height, std::span<const std::uint32_t> rgb) {
  bitmaps.push_back(MakeBitmap(width, height, rgb));
  frames.push_back(std::make_unique<TGIFEncodeFrame>());
  // The bitmap lives on the heap, so this pointer stays good when a later Add makes the vectors
  // grow.
  frames.back()->Bitmap = bitmaps.back().get();
  return *frames.back();
}

TGIFEncodeInfo TFrameList::Info(bool onePalette, std::uint16_t loopCount) const {
  TGIFEncodeInfo info;
  info.FrameCount = static_cast<std::int32_t>(frames.size());
  // Only as many pointers are stored as Frames has room for, while FrameCount keeps the full
  // number.
  for (std::size_t k = 0; k < frames.size() && k < info.Frames.size(); ++k)
    info.Frames[k] = frames[k].get();
  info.OnePalette = onePalette;
  info.LoopCount = loopCount;
  return info;
}

TStreamBuilder& TStreamBuilder::Header() {
  bytes_.Header("GIF89a");
  return *this;
}

TStreamBuilder& TStreamBuilder::Screen(int width, int height, std::uint8_t packed) {
  bytes_.Screen(width, height, packed);
  return *this;
}

TStreamBuilder& TStreamBuilder::Table(std::initializer_list<std::uint32_t> colors, int entries) {
  return Table(std::span<const std::uint32_t>(colors.begin(), colors.size()), entries);
}

TStreamBuilder& TStreamBuilder::Table(std::span<const std::uint32_t> colors, int entries) {
  bytes_.Colors(colors, entries);
  return *this;
}

TStreamBuilder& TStreamBuilder::Loop(std::uint16_t count) {
  bytes_.Netscape(count);
  return *this;
}

TStreamBuilder& TStreamBuilder::Control(std::uint8_t packed, std::uint16_t delay,
                                        std::uint8_t index) {
  // Block size 4, four data bytes and the terminator. The delay goes low byte first: 300 (0x012C)
  // becomes 0x2C, 0x01.
  const std::uint8_t six[] = {
      0x04,  packed, static_cast<std::uint8_t>(delay), static_cast<std::uint8_t>(delay >> 8),
      index, 0x00};
  bytes_.ControlBytes(six);
  return *this;
}

TStreamBuilder& TStreamBuilder::Descriptor(int left, int top, int width, int height,
                                           std::uint8_t packed) {
  bytes_.Descriptor(left, top, width, height, packed);
  return *this;
}

TStreamBuilder& TStreamBuilder::Data(std::span<const std::uint8_t> indices, int colorCount) {
  auto state = std::make_unique<gif::TGIFEncodeState>();
  // The encoder counts frames from 1, so the indices go into slot 1 of a fresh state.
  state->CurFrame = 1;
  state->IndexBufs[1].assign(indices.begin(), indices.end());
  state->IndexSizes[1] = indices.size();
  state->ColorCount = colorCount;
  TBytes data;
  gif::TVectorSink sink(data);
  std::uint8_t status = 0;
  gif::EncodeFrame(*state, sink, status);
  bytes_.Raw(data);
  return *this;
}

TStreamBuilder& TStreamBuilder::Raw(std::initializer_list<std::uint8_t> bytes) {
  bytes_.Raw(std::span<const std::uint8_t>(bytes.begin(), bytes.size()));
  return *this;
}

TStreamBuilder& TStreamBuilder::Comment(std::string_view text) {
  // The writer writes no extension for an empty comment.
  if (!text.empty()) bytes_.Comment(text);
  return *this;
}

TStreamBuilder& TStreamBuilder::End() {
  Comment(kGIFCredit);
  bytes_.Trailer();
  return *this;
}

std::string StreamDiff(const TBytes& got, const TBytes& want) {
  if (got == want) return "";
  const std::size_t n = std::min(got.size(), want.size());
  // If one stream is a prefix of the other, i stops at the shorter size and no byte values are
  // shown: {1, 2} against {1, 2, 3} reports byte 2.
  std::size_t i = 0;
  while (i < n && got[i] == want[i]) ++i;
  std::ostringstream s;
  s << "sizes " << got.size() << " and " << want.size() << ", first difference at byte " << i;
  if (i < n) s << ": got 0x" << std::hex << int(got[i]) << ", want 0x" << int(want[i]);
  return s.str();
}

}  // namespace writer_test
