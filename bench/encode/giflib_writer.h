// The peer: giflib writing the same indices with the same colour tables, to
// memory through its output callback.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bench/encode/bench_inputs.h"

namespace encode_bench {

// Writes Input as a GIF into Out (cleared first); returns the bytes of image
// data (code size byte through terminator) over all frames, or 0 on error.
std::size_t GiflibEncode(const TBenchInput& Input, std::vector<std::uint8_t>& Out);

}  // namespace encode_bench
