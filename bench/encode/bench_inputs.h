// Benchmark inputs: GIF files decoded by giflib into what the writer's codec
// sees (indices in stored order, the frame's colour count) and what palette
// extraction reads (32-bit BGRX pixels, rows in display order).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace encode_bench {

struct TBenchFrame {
  int Width = 0;
  int Height = 0;
  bool Interlaced = false;
  int ColorCount = 0;                               // the frame's colour table size
  std::vector<std::array<std::uint8_t, 3>> Colors;  // that table
  std::vector<std::uint8_t> Stored;                 // indices as image data stores them
  std::vector<std::uint8_t> Pixels;                 // BGRX, display order
};

struct TBenchInput {
  std::string Name;
  std::vector<TBenchFrame> Frames;
  std::size_t PixelCount = 0;
};

// Nothing when the file is missing or giflib cannot read it whole.
std::optional<TBenchInput> LoadBenchInput(const std::string& Path, const std::string& Name);

}  // namespace encode_bench
