// Shared pieces of the writer tests: a control to write with, bitmaps made
// from colour lists, and a builder for the streams the tests expect.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gif/gif_image.h"
#include "tests/support/gif_bytes.h"
#include "tests/support/headless_app.h"

namespace writer_test {

using TBytes = std::vector<std::uint8_t>;

// A headless application with a GIF control on a form.
struct TWriterApp {
  TWriterApp();
  // The bytes EncodeGIF left in FStream.
  TBytes Stream() const;

  testing_support::HeadlessApp app;
  vcl::TForm* form = nullptr;
  TGIFImage* gif = nullptr;
};

// A screen-compatible bitmap of 0xRRGGBB pixels, rows top first.
std::unique_ptr<vcl::TBitmap> MakeBitmap(int width, int height, std::span<const std::uint32_t> rgb);
// Reads a bitmap back as 0xRRGGBB, rows top first.
std::vector<std::uint32_t> BitmapPixels(const vcl::TBitmap& bitmap);

// 0xRRGGBB to a TColor (0x00BBGGRR).
constexpr vcl::TColor ToTColor(std::uint32_t rgb) {
  return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// A writer input whose frames and bitmaps it owns.
struct TFrameList {
  // Adds a frame of the given picture at (0, 0) and returns it for more fields.
  TGIFEncodeFrame& Add(int width, int height, std::span<const std::uint32_t> rgb);
  TGIFEncodeFrame& Add(int width, int height, std::initializer_list<std::uint32_t> rgb) {
    return Add(width, height, std::span<const std::uint32_t>(rgb.begin(), rgb.size()));
  }
  // An input naming every frame, in order.
  TGIFEncodeInfo Info(bool onePalette, std::uint16_t loopCount = 0) const;

  std::vector<std::unique_ptr<vcl::TBitmap>> bitmaps;
  std::vector<std::unique_ptr<TGIFEncodeFrame>> frames;
};

// Builds an expected stream item by item, as the writer lays it out, in the
// writer's terms over the shared GIF byte builder.
class TStreamBuilder {
 public:
  TStreamBuilder& Header();
  TStreamBuilder& Screen(int width, int height, std::uint8_t packed);
  // `entries` triples: the colours (0xRRGGBB), then zeros.
  TStreamBuilder& Table(std::initializer_list<std::uint32_t> colors, int entries);
  TStreamBuilder& Table(std::span<const std::uint32_t> colors, int entries);
  TStreamBuilder& Loop(std::uint16_t count);
  TStreamBuilder& Control(std::uint8_t packed, std::uint16_t delay, std::uint8_t index);
  TStreamBuilder& Descriptor(int left, int top, int width, int height, std::uint8_t packed);
  // Image data of the indices (in stored order) with the code size that
  // `colorCount` asks for, as the LZW encoder writes it.
  TStreamBuilder& Data(std::span<const std::uint8_t> indices, int colorCount);
  TStreamBuilder& Data(std::initializer_list<std::uint8_t> indices, int colorCount) {
    return Data(std::span<const std::uint8_t>(indices.begin(), indices.size()), colorCount);
  }
  TStreamBuilder& Raw(std::initializer_list<std::uint8_t> bytes);
  TStreamBuilder& Comment(std::string_view text);
  // The credit comment and the trailer.
  TStreamBuilder& End();
  const TBytes& Bytes() const { return bytes_.bytes(); }

 private:
  testing_support::GifBytes bytes_;
};

// Where two streams first differ, or "" when they are equal.
std::string StreamDiff(const TBytes& got, const TBytes& want);

}  // namespace writer_test
