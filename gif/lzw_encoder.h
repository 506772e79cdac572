// GIF LZW encoder: one frame's index buffer becomes GIF image data (minimum
// code size byte, codes in sub-blocks of at most 255 bytes, terminator).
#pragma once

#include <cstdint>

#include "gif/byte_sink.h"
#include "gif/encode_state.h"
#include "gif/gif_status.h"

namespace gif {

// Bits needed to index Count colours: 1 for 0..2, 2 for 3..4, ... 8 for
// 129..256; 0 for a negative count or one above 256.
int BitsNeeded(int Count);

// Compresses IndexBufs[CurFrame] (its first IndexSizes[CurFrame] indices)
// into Sink, with the minimum code size that ColorCount asks for. A colour
// count outside 0..256 writes nothing, sets Status to gsNothing and returns
// false; otherwise Status is left alone. A frame of no pixels is written as a clear
// code followed by the end code.
//
// Throws std::invalid_argument, before writing anything, when IndexSizes
// exceeds the buffer or an index does not fit the minimum code size (such
// data would not decode), and std::out_of_range for a CurFrame outside
// 1..256.
bool EncodeFrame(TGIFEncodeState& State, TByteSink& Sink, std::uint8_t& Status);

}  // namespace gif
