// A giflib compositor as a viewer built on giflib's streaming calls writes
// one: a zero-filled (calloc) canvas of the logical screen, each frame's
// rows read with DGifGetLine onto it through its colour table (transparent
// pixels left), the frame before disposed of first, one saved copy for a
// restore-previous frame. A frame whose data ends early keeps the rows read;
// where giflib cannot pass over the rest of its data, the pass ends there.
// The peer of the memory benchmark: what such a player holds while it plays.
#pragma once

#include <string>

namespace fresh_process {

// Plays `file` `passes` times; the frames shown, or -1 when giflib refuses
// the file.
int PlayWithGiflib(const std::string& file, int passes);

}  // namespace fresh_process
