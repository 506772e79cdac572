#include "tests/writer_codec/giflib_helpers.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace writer_codec {

namespace {

struct TMemoryReader {
  std::span<const std::uint8_t> Data;
  std::size_t Pos = 0;
};

int ReadMemory(GifFileType* gif, GifByteType* buf, int len) {
  auto* r = static_cast<TMemoryReader*>(gif->UserData);
  const std::size_t n = std::min(static_cast<std::size_t>(len), r->Data.size() - r->Pos);
  std::memcpy(buf, r->Data.data() + r->Pos, n);
  r->Pos += n;
  return static_cast<int>(n);
}

struct TGifCloser {
  void operator()(GifFileType* gif) const {
    int err = 0;
    DGifCloseFile(gif, &err);
  }
};
using TGifPtr = std::unique_ptr<GifFileType, TGifCloser>;

void Put16(std::vector<std::uint8_t>& out, int v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

}  // namespace

std::optional<std::vector<std::uint8_t>> DecodeWithGiflib(std::span<const std::uint8_t> ImageData,
                                                          int Width, int Height) {
  std::vector<std::uint8_t> file = {'G', 'I', 'F', '8', '9', 'a'};
  Put16(file, Width);
  Put16(file, Height);
  file.push_back(0x87);  // global table of 256 entries
  file.push_back(0);
  file.push_back(0);
  for (int i = 0; i < 256; ++i) file.insert(file.end(), {std::uint8_t(i), std::uint8_t(i), 0});
  file.push_back(0x2C);
  Put16(file, 0);
  Put16(file, 0);
  Put16(file, Width);
  Put16(file, Height);
  file.push_back(0);
  file.insert(file.end(), ImageData.begin(), ImageData.end());
  file.push_back(0x3B);

  TMemoryReader reader{file};
  int err = 0;
  TGifPtr gif(DGifOpen(&reader, ReadMemory, &err));
  if (!gif || DGifSlurp(gif.get()) != GIF_OK || gif->ImageCount != 1) return std::nullopt;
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
