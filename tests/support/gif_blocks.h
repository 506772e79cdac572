// A small GIF block walker for the tests: where each frame's image data starts and what its
// descriptor and graphic control extension say. Stops quietly at anything cut or unknown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "gif/lzw_decoder.h"

namespace testing_support {

struct GifFrame {
  std::size_t dataOffset;  // the LZW minimum code size byte
  std::size_t dataEnd;     // one past the image data's terminator, or the file's end
  gif::DecodeParams params;
};

std::vector<GifFrame> FindFrames(std::span<const std::uint8_t> file);

}  // namespace testing_support
