// giflib as an independent check: decodes image data wrapped in a minimal
// GIF in memory, and reads corpus files into index rasters.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace writer_codec {

// Wraps one frame's image data (minimum code size byte through terminator)
// in a GIF of Width x Height and returns the indices giflib decodes, or
// nothing when giflib refuses the data.
std::optional<std::vector<std::uint8_t>> DecodeWithGiflib(std::span<const std::uint8_t> ImageData,
                                                          int Width, int Height);

struct TCorpusFrame {
  int Width = 0;
  int Height = 0;
  bool Interlaced = false;
  std::vector<std::uint8_t> Indices;                // rows in display order
  std::vector<std::array<std::uint8_t, 3>> Colors;  // the frame's colour table
};

// All frames of a GIF file, or nothing when giflib cannot read it whole.
std::optional<std::vector<TCorpusFrame>> ReadGifFrames(const std::string& Path);

// Rows of a display-order raster in the order interlaced image data stores them.
std::vector<std::uint8_t> InterlacedOrder(std::span<const std::uint8_t> Rows, int Width,
                                          int Height);

}  // namespace writer_codec
