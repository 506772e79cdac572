// giflib's DGifSlurp with the compositing loop a caller of it writes: each
// frame through its colour table onto a 32-bit canvas of the logical screen,
// its transparent pixels left as they were, the previous frame disposed of
// first.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "bench/compose/peer.h"
#include "tests/support/giflib_memory.h"

namespace compose_bench {

// Each pass undoes the previous frame's disposal, saves the area if this frame will need it back,
// draws, then hashes. The order matters: a copy saved before the undo would hold pixels that
// should be gone. Returns giflib's image count, or -1 when the file cannot be read.
int GiflibDecode(std::span<const std::uint8_t> file, THashes* hashes) {
  const testing_support::GifPtr gif = testing_support::SlurpGif(file);
  if (!gif) return -1;
  const int width = gif->SWidth;
  const int height = gif->SHeight;
  std::vector<std::uint32_t> canvas(static_cast<std::size_t>(width) * height, 0);
  std::vector<std::uint32_t> saved;
  int previousDisposal = DISPOSAL_UNSPECIFIED;
  int px = 0, py = 0, pw = 0, ph = 0;  // the previous frame's box, clipped
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    // These values stand for a frame without a graphic control block: nothing is disposed of and
    // no index is transparent.
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    DGifSavedExtensionToGCB(gif.get(), i, &gcb);
    // Background disposal clears the box to 0, which is transparent, not to the file's background
    // colour.
    if (previousDisposal == DISPOSE_BACKGROUND) {
      for (int y = py; y < py + ph; ++y)
        std::fill_n(&canvas[static_cast<std::size_t>(y) * width + px], pw, 0u);
    } else if (previousDisposal == DISPOSE_PREVIOUS && !saved.empty()) {
      for (int y = 0; y < ph; ++y)
        std::memcpy(&canvas[static_cast<std::size_t>(py + y) * width + px], &saved[y * pw], 4 * pw);
    }
    const GifImageDesc& d = image.ImageDesc;
    const int x0 = std::clamp(d.Left, 0, width), y0 = std::clamp(d.Top, 0, height);
    // On a screen 100 wide, a frame at 90 that is 20 wide ends at 100, so pw is 10.
    const int x1 = std::clamp(d.Left + d.Width, 0, width);
    const int y1 = std::clamp(d.Top + d.Height, 0, height);
    px = x0, py = y0, pw = x1 - x0, ph = y1 - y0;
    previousDisposal = gcb.DisposalMode;
    if (previousDisposal == DISPOSE_PREVIOUS) {
      saved.resize(static_cast<std::size_t>(pw) * ph);
      for (int y = 0; y < ph; ++y)
        std::memcpy(&saved[y * pw], &canvas[static_cast<std::size_t>(py + y) * width + px], 4 * pw);
    }
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    // Entries past the map's count stay 0, so an index beyond it draws a transparent pixel.
    std::uint32_t table[256] = {};
    for (int c = 0; map && c < std::min(map->ColorCount, 256); ++c) {
      const GifColorType& rgb = map->Colors[c];
      table[c] = 0xFF000000u | rgb.Red << 16 | rgb.Green << 8 | rgb.Blue;
    }
    // NO_TRANSPARENT_COLOR is -1, which no index byte equals, so such a frame is drawn whole.
    const int key = gcb.TransparentColor;
    for (int y = y0; y < y1; ++y) {
      // Rows in RasterBits keep the frame's full width, so the step is d.Width even when the box
      // was clipped.
      const GifByteType* row = image.RasterBits + static_cast<std::size_t>(y - d.Top) * d.Width;
      std::uint32_t* out = &canvas[static_cast<std::size_t>(y) * width];
      for (int x = x0; x < x1; ++x) {
        const int index = row[x - d.Left];
        if (index != key) out[x] = table[index];
      }
    }
    if (hashes) {
      TFrameHash h;
      for (std::uint32_t w : canvas) h.Add(w);
      hashes->push_back(h.Value());
    }
  }
  return gif->ImageCount;
}

}  // namespace compose_bench
