// Palette extraction: a frame's 32-bit pixels become an exact palette of at
// most 256 colours (first-seen order of the walk), one index per pixel in the
// order GIF image data stores the rows, and the transparent colour's index.
#pragma once

#include <cstdint>
#include <span>

#include "gif/encode_state.h"
#include "gif/gif_status.h"

namespace gif {

// A frame's pixels as GetDIBits gives them at 32 bits: blue, green, red and
// an unused byte per pixel, rows top first, Width * 4 bytes per row.
struct TBGRXPixels {
  int Width = 0;
  int Height = 0;
  std::span<const std::uint8_t> Bits;
};

// Walks the pixels of frame CurFrame (rows 0, 1, 2, ... or the four
// interlace passes), appends unseen colours to Palette/ColorCount and writes
// the indices into IndexBufs[CurFrame]. Palette, ColorCount and TransIndex
// are never cleared here: frames that share a palette append to it.
// TransparentColor is 0x00BBGGRR, top byte ignored; when a pixel has it,
// TransIndex[CurFrame] gets its index and TransFound[CurFrame] is set.
//
// Status becomes gsPalette at the start and gsOk on success. A 257th
// colour returns false at once with ColorCount 257, Status gsPalette and
// the rest of the index buffer unwritten.
//
// Throws std::invalid_argument when the sizes do not fit (negative
// dimensions, too few bytes, an index buffer smaller than Width * Height, a
// ColorCount outside 0..256), and std::out_of_range for a CurFrame outside
// 1..256.
bool BuildPalette(TGIFEncodeState& State, const TBGRXPixels& Pixels, bool Interlaced,
                  std::uint32_t TransparentColor, std::uint8_t& Status);

}  // namespace gif
