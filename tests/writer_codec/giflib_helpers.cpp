/*
 * Gets index rasters out of giflib, either from image data wrapped in a one-frame GIF in memory or
 * from a file on disk. Both ways copy the raster into vectors before the giflib handle goes away,
 * so results never point into the library. A separate helper reorders rows for interlaced storage.
 */
#include "tests/writer_codec/giflib_helpers.h"

#include <gif_lib.h>

#include <array>
#include <memory>

#include "tests/support/gif_bytes.h"
#include "tests/support/giflib_memory.h"

namespace writer_codec {

namespace {

// Closes the file on each way out, also after a failed slurp. A unique_ptr does not call its
// deleter for null, so a failed open needs no check here.
struct TGifCloser {
  void operator()(GifFileType* gif) const {
    int err = 0;
    DGifCloseFile(gif, &err);
  }
};
using TGifPtr = std::unique_ptr<GifFileType, TGifCloser>;

}  // namespace

std::optional<std::vector<std::uint8_t>> DecodeWithGiflib(std::span<const std::uint8_t> ImageData,
                                                          int Width, int Height) {
  std::array<std::uint32_t, 256> grey{};  // index i is rgb(i, i, 0)
  for (std::uint32_t i = 0; i < 256; ++i) grey[i] = i << 16 | i << 8;
  testing_support::GifBytes file;
  // In 0x87 the top bit announces a global table and the low bits 7 give its size, 2 << 7 = 256,
  // so no byte index lies outside the table.
  file.Header().Screen(Width, Height, 0x87).Colors(grey, 256);  // global table of 256 entries
  file.Descriptor(0, 0, Width, Height).Raw(ImageData).Trailer();

  const testing_support::GifPtr gif = testing_support::SlurpGif(file.bytes());
  // Exactly one image must come back before SavedImages[0] is read; its descriptor carried Width
  // and Height, which gives the length of the copy below.
  if (!gif || gif->ImageCount != 1) return std::nullopt;
  const SavedImage& img = gif->SavedImages[0];
  const std::size_t n = static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height);
  return std::vector<std::uint8_t>(img.RasterBits, img.RasterBits + n);
}

std::optional<std::vector<TCorpusFrame>> ReadGifFrames(const std::string& Path) {
  int err = 0;
  TGifPtr gif(DGifOpenFileName(Path.c_str(), &err));
  if (!gif || DGifSlurp(gif.get()) != GIF_OK) return std::nullopt;
  std::vector<TCorpusFrame> frames;
  for (int k = 0; k < gif->ImageCount; ++k) {
    const SavedImage& img = gif->SavedImages[k];
    // A frame's own table takes precedence over the global one; with neither, Colors stays empty.
    const ColorMapObject* map = img.ImageDesc.ColorMap ? img.ImageDesc.ColorMap : gif->SColorMap;
    TCorpusFrame f;
    f.Width = img.ImageDesc.Width;
    f.Height = img.ImageDesc.Height;
    f.Interlaced = img.ImageDesc.Interlace;
    const std::size_t n = static_cast<std::size_t>(f.Width) * static_cast<std::size_t>(f.Height);
    f.Indices.assign(img.RasterBits, img.RasterBits + n);
    if (map) {
      for (int i = 0; i < map->ColorCount; ++i)
        f.Colors.push_back({map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
    }
    frames.push_back(std::move(f));
  }
  return frames;
}

std::vector<std::uint8_t> InterlacedOrder(std::span<const std::uint8_t> Rows, int Width,
                                          int Height) {
  std::vector<std::uint8_t> out;
  out.reserve(Rows.size());
  // First row and step of each pass. Height 6 gives rows 0, then 4, then 2, then 1, 3, 5; a pass
  // whose first row is past the height adds nothing.
  const std::array<std::pair<int, int>, 4> passes{{{0, 8}, {4, 8}, {2, 4}, {1, 2}}};
  for (auto [first, step] : passes) {
    for (int y = first; y < Height; y += step) {
      const auto* row = Rows.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(Width);
      out.insert(out.end(), row, row + Width);
    }
  }
  return out;
}

}  // namespace writer_codec
