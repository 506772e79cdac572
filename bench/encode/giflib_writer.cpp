/*
 * Encodes the frames with giflib into a vector in memory and counts the image data apart from
 * headers and colour tables. WriteToVector is the output callback: it appends to the vector given
 * to EGifOpen as user data, so the growth of Out measures what giflib has written. A failure stops
 * further frames, but the file is still closed.
 */
#include "bench/encode/giflib_writer.h"

#include <gif_lib.h>

#include <algorithm>

namespace encode_bench {

namespace {

int WriteToVector(GifFileType* gif, const GifByteType* data, int len) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + len);
  return len;
}

}  // namespace

std::size_t GiflibEncode(const TBenchInput& Input, std::vector<std::uint8_t>& Out) {
  Out.clear();
  int err = 0;
  GifFileType* gif = EGifOpen(&Out, WriteToVector, &err);
  if (!gif) return 0;
  EGifSetGifVersion(gif, true);
  int width = 0;
  int height = 0;
  // The frames are all placed at 0,0, so the largest width and height make a screen that covers
  // them.
  for (const TBenchFrame& f : Input.Frames) {
    width = std::max(width, f.Width);
    height = std::max(height, f.Height);
  }
  std::size_t imageData = 0;
  bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, nullptr) == GIF_OK;
  for (const TBenchFrame& f : Input.Frames) {
    if (!ok) break;
    ColorMapObject* map = GifMakeMapObject(f.ColorCount, nullptr);
    if (!map) {
      ok = false;
      break;
    }
    for (int i = 0; i < f.ColorCount; ++i)
      map->Colors[i] = {f.Colors[i][0], f.Colors[i][1], f.Colors[i][2]};
    ok = EGifPutImageDesc(gif, 0, 0, f.Width, f.Height, f.Interlaced, map) == GIF_OK;
    // The descriptor call makes its own copy of the table, so this one is released whether or not
    // the call succeeded.
    GifFreeMapObject(map);
    // The descriptor call has also written the code size byte.
    const std::size_t start = Out.size() - 1;
    auto* row = const_cast<GifPixelType*>(f.Stored.data());
    for (int y = 0; ok && y < f.Height; ++y, row += f.Width)
      ok = EGifPutLine(gif, row, f.Width) == GIF_OK;
    imageData += Out.size() - start;
  }
  // Closing also frees gif, so it has to run after a failure too.
  if (EGifCloseFile(gif, &err) != GIF_OK) ok = false;
  return ok ? imageData : 0;
}

}  // namespace encode_bench
