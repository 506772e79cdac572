// The writer as one loop on the calling thread: a first pass reads the
// frames (all of them into one palette, else the first), a second writes
// them, reading each afresh for a table of its own. The reference the
// writer's threads are compared against: the same stream, FStatus and
// caller's OnePalette.
#pragma once

#include "gif/gif_image.h"

namespace testing_support {

// As image.EncodeGIF(info), into image.FStream.
bool SequentialEncodeGIF(TGIFImage& image, TGIFEncodeInfo& info);

}  // namespace testing_support
