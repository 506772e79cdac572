// The peer: giflib writing the indices and colour tables of a stream that
// EncodeGIF wrote, to memory, with EGifPutImageDesc and EGifPutLine.
#pragma once

#include <gif_lib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace encode_gif_bench {

struct TMapFree {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using TColorMap = std::unique_ptr<ColorMapObject, TMapFree>;

struct TPeerFrame {
  GifImageDesc Desc{};               // its ColorMap unused
  TColorMap Map;                     // local table, or null
  std::vector<std::uint8_t> Stored;  // rows in the order image data stores them
};

// A decoded stream: screen, tables, the frames' indices.
struct TPeerInput {
  int Width = 0;
  int Height = 0;
  TColorMap Global;
  std::vector<TPeerFrame> Frames;
};

// Decodes `stream` with giflib; nothing when it cannot.
std::optional<TPeerInput> DecodeForPeer(const std::vector<std::uint8_t>& stream);

struct TSizes {
  std::size_t Total = 0;      // the whole stream
  std::size_t ImageData = 0;  // code size bytes through block terminators
};

// Writes the same screen, tables and indices into `out`; zeros on error.
TSizes GiflibWrite(const TPeerInput& input, std::vector<std::uint8_t>& out);

// The image-data bytes of a GIF stream, found by walking its blocks.
std::size_t ImageDataBytes(const std::vector<std::uint8_t>& stream);

}  // namespace encode_gif_bench
