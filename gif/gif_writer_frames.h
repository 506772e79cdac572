// The frames of a written stream: fetched on the calling thread, their
// palettes and image data made on the workers (or on the calling thread
// alone for a small input), written in frame order.
#pragma once

#include <cstdint>

#include "gif/gif_encode_info.h"
#include "gif/gif_writer_items.h"

namespace gif_writer {

// Writes everything from the screen descriptor to the last frame's image
// data. False, with `status` at gsDIB (a frame's pixels cannot be read) or
// gsPalette (more than 256 colours where they must fit), when a frame
// fails: nothing is written then, but with a table per frame the frames
// before the failing one. Clears info.OnePalette when the frames of an
// animation together have more than 256 colours.
bool WriteFrames(TGIFEncodeInfo& info, TStreamSink& out, std::uint8_t& status);

}  // namespace gif_writer
