/*
 * Turns an encoded stream into plain indices and tables, then has giflib write them back to
 * memory. DecodeForPeer does the costly preparation once, copying all it needs out of giflib's
 * structures, so that GiflibWrite can be called repeatedly on the same input. The two must agree
 * on row order: rows are kept as the stream stores them, interlaced or not.
 */
#include "bench/encode_gif/giflib_peer.h"

#include <gif_lib.h>

#include <cstring>

#include "gif/block_walk.h"
#include "tests/support/giflib_memory.h"

namespace encode_gif_bench {

namespace {

// Returning n tells giflib that all bytes were taken; UserData is the vector handed to EGifOpen.
int Write(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

// A deep copy, since the source map is freed with the decoded file.
TColorMap Copy(const ColorMapObject* map) {
  return TColorMap(map ? GifMakeMapObject(map->ColorCount, map->Colors) : nullptr);
}

}  // namespace

std::optional<TPeerInput> DecodeForPeer(const std::vector<std::uint8_t>& stream) {
  const testing_support::GifPtr gif = testing_support::SlurpGif(stream);
  if (!gif) return std::nullopt;
  std::optional<TPeerInput> input(std::in_place);
  input->Width = gif->SWidth;
  input->Height = gif->SHeight;
  input->Global = Copy(gif->SColorMap);
  for (int k = 0; k < gif->ImageCount; ++k) {
    const SavedImage& image = gif->SavedImages[k];
    TPeerFrame f;
    f.Desc = image.ImageDesc;
    // This pointer would dangle once gif is released on return; the copy in Map replaces it.
    f.Desc.ColorMap = nullptr;
    f.Map = Copy(image.ImageDesc.ColorMap);
    const int w = f.Desc.Width;
    const int h = f.Desc.Height;
    // DGifSlurp puts interlaced rows in display order; giflib's writer
    // takes them in stored order.
    auto row = [&](int y) { return image.RasterBits + static_cast<std::size_t>(y) * w; };
    // The four passes visit each row once. For h = 10 the order is 0, 8, then 4, then 2, 6, then
    // 1, 3, 5, 7, 9.
    if (f.Desc.Interlace) {
      for (auto [first, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int y = first; y < h; y += step) f.Stored.insert(f.Stored.end(), row(y), row(y) + w);
    } else {
      f.Stored.assign(image.RasterBits, image.RasterBits + static_cast<std::size_t>(w) * h);
    }
    input->Frames.push_back(std::move(f));
  }
  return input;
}

TSizes GiflibWrite(const TPeerInput& input, std::vector<std::uint8_t>& out) {
  out.clear();
  int err = 0;
  GifFileType* gif = EGifOpen(&out, Write, &err);
  if (!gif) return {};
  // Chooses the GIF89a signature, so it must precede the screen descriptor call that writes it.
  EGifSetGifVersion(gif, true);
  bool ok = EGifPutScreenDesc(gif, input.Width, input.Height, 8, 0, input.Global.get()) == GIF_OK;
  std::size_t imageData = 0;
  for (const TPeerFrame& f : input.Frames) {
    if (!ok) break;
    const GifImageDesc& d = f.Desc;
    ok =
        EGifPutImageDesc(gif, d.Left, d.Top, d.Width, d.Height, d.Interlace, f.Map.get()) == GIF_OK;
    // The descriptor call has written the code size byte too.
    const std::size_t start = out.size() - 1;
    auto* row = const_cast<GifPixelType*>(f.Stored.data());
    for (int y = 0; ok && y < d.Height; ++y, row += d.Width)
      ok = EGifPutLine(gif, row, d.Width) == GIF_OK;
    // giflib flushes the last codes and the terminator when the final row is put, so the frame's
    // data is complete here.
    imageData += out.size() - start;
  }
  // Closed after a failure too, to release the handle. Closing also writes the trailer, so Total
  // is read only afterwards.
  if (EGifCloseFile(gif, &err) != GIF_OK) ok = false;
  if (!ok) return {};
  return {out.size(), imageData};
}

std::size_t ImageDataBytes(const std::vector<std::uint8_t>& s) {
  std::size_t total = 0;
  for (const gif::TImageRecord& f : gif::ImagesOf(s)) total += f.data.size();
  return total;
}

}  // namespace encode_gif_bench
