// Round trips: a loaded control's frames as writer input, and the composed
// pictures a control shows frame after frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/writer/writer_fixture.h"

namespace writer_test {

// Pixels 0x00RRGGBB, rows top first; kClear where the composite's mask is
// white (the picture is transparent there).
inline constexpr std::uint32_t kClear = 0xFF000000;

struct TRaster {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> px;
  std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * width + x]; }
};

// The composite with the mask folded in.
TRaster Composite(const TGIFImage& gif);
// The composite after each frame, as the animation steps through them
// (one picture when there are no frames).
std::vector<TRaster> ComposedFrames(TGIFImage& gif);
// "" when `got` equals `want` over got's area; else the first differences.
std::string RasterDiff(const TRaster& got, const TRaster& want);

// Each loaded frame's own picture with its position, delay, disposal and
// transparency. A transparent frame's clear pixels get a colour that none of
// its opaque pixels has, and that colour is the one marked transparent.
// False when a frame has no pixels or no such colour fits in 256.
bool FramesOf(const TGIFImage& gif, bool interlaced, TFrameList& list);

// Loads bytes through a file, as a user's load does.
bool LoadBytes(TGIFImage& gif, const TBytes& bytes, const std::string& name);

}  // namespace writer_test
