// Benchmark inputs for the whole writer: a GIF file decoded by giflib into
// one screen-compatible bitmap per frame, with the frame's position,
// interlacing and transparent colour, ready for EncodeGIF.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gif/gif_encode_info.h"
#include "platform/vcl/graphics.h"

namespace encode_gif_bench {

struct TBenchFile {
  std::string Name;
  std::vector<std::unique_ptr<vcl::TBitmap>> Bitmaps;
  std::vector<TGIFEncodeFrame> Frames;
  double Pixels = 0;
  // An input naming every frame.
  TGIFEncodeInfo Info(bool onePalette) const;
};

// Nothing when the file is missing or giflib cannot read it whole. Needs an
// application scope (the bitmaps are compatible with its screen).
std::optional<TBenchFile> LoadBenchFile(const std::string& path, const std::string& name);

}  // namespace encode_gif_bench
