/*
 * Reads a GIF with giflib and turns each image into a frame holding two views of the same pixels:
 * colour indices in the order a GIF stores them, and BGRX pixels in display order. DGifSlurp
 * delivers interlaced rows in display order, so LoadBenchInput passes those frames through
 * InterlacedOrder to get the stored order back. One unusable frame rejects the whole file.
 */
#include "bench/encode/bench_inputs.h"

#include <gif_lib.h>

#include <algorithm>
#include <memory>

namespace encode_bench {

namespace {

struct TGifCloser {
  void operator()(GifFileType* gif) const {
    int err = 0;
    DGifCloseFile(gif, &err);
  }
};

std::vector<std::uint8_t> InterlacedOrder(const std::vector<std::uint8_t>& rows, int w, int h) {
  std::vector<std::uint8_t> out;
  out.reserve(rows.size());
  // Each pair is the first row and the row step of one interlace pass. A height of 10 gives rows 0
  // 8, then 4, then 2 6, then 1 3 5 7 9.
  const std::array<std::pair<int, int>, 4> passes{{{0, 8}, {4, 8}, {2, 4}, {1, 2}}};
  for (auto [first, step] : passes) {
    for (int y = first; y < h; y += step) {
      const auto* row = rows.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
      out.insert(out.end(), row, row + w);
    }
  }
  return out;
}

}  // namespace

std::optional<TBenchInput> LoadBenchInput(const std::string& Path, const std::string& Name) {
  int err = 0;
  std::unique_ptr<GifFileType, TGifCloser> gif(DGifOpenFileName(Path.c_str(), &err));
  if (!gif || DGifSlurp(gif.get()) != GIF_OK) return std::nullopt;
  TBenchInput input;
  input.Name = Name;
  for (int k = 0; k < gif->ImageCount; ++k) {
    const SavedImage& img = gif->SavedImages[k];
    const ColorMapObject* map = img.ImageDesc.ColorMap ? img.ImageDesc.ColorMap : gif->SColorMap;
    if (!map) return std::nullopt;
    TBenchFrame f;
    f.Width = img.ImageDesc.Width;
    f.Height = img.ImageDesc.Height;
    f.Interlaced = img.ImageDesc.Interlace;
    f.ColorCount = map->ColorCount;
    for (int i = 0; i < map->ColorCount; ++i)
      f.Colors.push_back({map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
    const std::size_t n = static_cast<std::size_t>(f.Width) * static_cast<std::size_t>(f.Height);
    std::vector<std::uint8_t> rows(img.RasterBits, img.RasterBits + n);
    // An index outside the table would read past the end of Colors below. The empty test comes
    // first because max_element then has nothing to point at.
    if (!rows.empty() && *std::max_element(rows.begin(), rows.end()) >= f.ColorCount)
      return std::nullopt;
    f.Pixels.reserve(n * 4);
    for (std::uint8_t i : rows) {
      const auto& c = f.Colors[i];
      f.Pixels.insert(f.Pixels.end(), {c[2], c[1], c[0], 0});
    }
    f.Stored = f.Interlaced ? InterlacedOrder(rows, f.Width, f.Height) : std::move(rows);
    input.PixelCount += n;
    input.Frames.push_back(std::move(f));
  }
  return input;
}

}  // namespace encode_bench
