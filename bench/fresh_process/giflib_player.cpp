/*
 * Plays a GIF by walking its records one at a time and composing each frame onto a single 32-bit
 * canvas. PlayWithGiflib owns the canvas and hands it to Pass, which reopens the file for every
 * round and allocates the pixels only on the first. Within a pass, a control extension sets values
 * for the next image, and a frame's disposal is carried out only when the following image arrives.
 */
#include "bench/fresh_process/giflib_player.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "tests/support/giflib_memory.h"

namespace fresh_process {
namespace {

// Pixels are 0xAARRGGBB, so the zeroes from calloc are fully transparent.
struct Canvas {
  int width = 0;
  int height = 0;
  // calloc: the pages nobody draws on are never touched.
  std::unique_ptr<std::uint32_t[], decltype(&std::free)> px{nullptr, &std::free};
  std::uint32_t* Row(int y) { return px.get() + static_cast<std::size_t>(y) * width; }
};

// A frame's rectangle after clipping to the canvas, so disposal can use it without further checks.
struct Box {
  int x = 0, y = 0, w = 0, h = 0;
};

// One pass over the file; the frames shown, -1 when giflib refuses it.
int Pass(const std::string& file, Canvas& canvas) {
  int error = 0;
  const testing_support::GifPtr gif(DGifOpenFileName(file.c_str(), &error));
  if (!gif) return -1;
  // Later passes keep the canvas as the last one left it; it is not cleared in between.
  if (!canvas.px) {
    canvas.width = gif->SWidth;
    canvas.height = gif->SHeight;
    // The extra element keeps the request above zero bytes for an empty screen, where calloc might
    // return null without having failed.
    canvas.px.reset(static_cast<std::uint32_t*>(
        std::calloc(static_cast<std::size_t>(canvas.width) * canvas.height + 1, 4)));
    if (!canvas.px) return -1;
  }
  int frames = 0;
  // pending and key belong to the image still to come, disposal to the one already drawn.
  int disposal = DISPOSAL_UNSPECIFIED, pending = DISPOSAL_UNSPECIFIED, key = NO_TRANSPARENT_COLOR;
  Box last;
  std::vector<std::uint32_t> saved;
  std::vector<GifPixelType> line;
  for (;;) {
    GifRecordType record;
    if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) break;
    if (record == TERMINATE_RECORD_TYPE) break;
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) break;
      while (block != nullptr) {
        GraphicsControlBlock gcb;
        // giflib puts the block's length in block[0] and its data after it. Clearing code below
        // limits this to the extension's first block.
        if (code == GRAPHICS_EXT_FUNC_CODE &&
            DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) {
          pending = gcb.DisposalMode;
          key = gcb.TransparentColor;
        }
        code = 0;
        if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) block = nullptr;
      }
      continue;
    }
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) break;
    // The frame before goes as its disposal says.
    if (disposal == DISPOSE_BACKGROUND) {
      for (int y = last.y; y < last.y + last.h; ++y)
        std::fill_n(canvas.Row(y) + last.x, last.w, 0u);
    } else if (disposal == DISPOSE_PREVIOUS && !saved.empty()) {
      for (int y = 0; y < last.h; ++y)
        std::memcpy(canvas.Row(last.y + y) + last.x, &saved[std::size_t(y) * last.w], 4 * last.w);
    }
    const GifImageDesc& d = gif->Image;
    // With a canvas 100 wide, Left 90 and Width 20 give x0 = 90, x1 = 100 and a box 10 wide; Left
    // 120 clamps both ends to 100, an empty box.
    const int x0 = std::clamp(d.Left, 0, canvas.width), y0 = std::clamp(d.Top, 0, canvas.height);
    const int x1 = std::clamp(d.Left + d.Width, 0, canvas.width);
    const int y1 = std::clamp(d.Top + d.Height, 0, canvas.height);
    last = {x0, y0, x1 - x0, y1 - y0};
    disposal = pending;
    // The copy has to be taken after the previous frame's disposal and before this frame's first
    // row is drawn.
    if (disposal == DISPOSE_PREVIOUS) {
      saved.resize(static_cast<std::size_t>(last.w) * last.h);
      for (int y = 0; y < last.h; ++y)
        std::memcpy(&saved[std::size_t(y) * last.w], canvas.Row(last.y + y) + last.x, 4 * last.w);
    }
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    // Indices beyond the colour map keep 0 and so draw as transparent; a colour 12 34 56 in hex
    // becomes 0xFF123456.
    std::uint32_t table[256] = {};
    for (int c = 0; map && c < std::min(map->ColorCount, 256); ++c) {
      const GifColorType& rgb = map->Colors[c];
      table[c] = 0xFF000000u | rgb.Red << 16 | rgb.Green << 8 | rgb.Blue;
    }
    // At least one element, so that line.data() is non-null and can start the skipping loop below
    // even for a frame of width 0.
    line.resize(static_cast<std::size_t>(std::max(d.Width, 1)));
    bool ok = true;
    for (int r = 0; r < d.Height && ok; ++r) {
      ok = DGifGetLine(gif.get(), line.data(), d.Width) == GIF_OK;
      const int y = d.Top + r;  // interlaced rows land where they come: memory, not looks
      // Rows outside the canvas are still decoded, because the rows after them follow in the same
      // compressed stream.
      if (!ok || y < y0 || y >= y1) continue;
      std::uint32_t* out = canvas.Row(y);
      for (int x = x0; x < x1; ++x)
        if (line[x - d.Left] != key) out[x] = table[line[x - d.Left]];
    }
    ++frames;
    // A control block applies to one image; without the reset, a frame lacking its own would
    // inherit the last one's disposal and transparent colour.
    pending = DISPOSAL_UNSPECIFIED;
    key = NO_TRANSPARENT_COLOR;
    // A frame whose data ended early keeps what was read; the rest of its
    // sub-blocks are passed over.
    for (GifByteType* rest = line.data(); !ok && rest != nullptr;)
      if (DGifGetCodeNext(gif.get(), &rest) == GIF_ERROR) return frames;
  }
  // Also reached when a record cannot be read, so a truncated file reports the frames shown up to
  // there, not -1.
  return frames;
}

}  // namespace

int PlayWithGiflib(const std::string& file, int passes) {
  Canvas canvas;
  int shown = 0;
  for (int p = 0; p < passes; ++p) {
    const int frames = Pass(file, canvas);
    if (frames < 0) return -1;
    shown += frames;
  }
  return shown;
}

}  // namespace fresh_process
