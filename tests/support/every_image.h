// Every image of a file by the block walk, also past the 256 it reads for
// the control, for the decoder's tests and benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "gif/lzw_decoder.h"

namespace testing_support {

// An image by where its data (the code size byte) starts in the file.
struct FoundImage {
  std::size_t dataOffset;
  gif::DecodeParams params;
};

// The rest of a file past its 256th image is walked again behind the
// file's header and screen.
std::vector<FoundImage> EveryImage(std::span<const std::uint8_t> file);

}  // namespace testing_support
