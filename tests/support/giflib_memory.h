// giflib reading a GIF held in memory, as the tests and benchmarks compare
// against it.
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <memory>
#include <span>

namespace testing_support {

// Closes the file and frees its reader.
struct GifCloser {
  void operator()(GifFileType* gif) const;
};
using GifPtr = std::unique_ptr<GifFileType, GifCloser>;

// giflib opened on `bytes`, which must outlive the result; null when it
// refuses them.
GifPtr OpenGif(std::span<const std::uint8_t> bytes);
// Opened and read whole (DGifSlurp); null when either step fails.
GifPtr SlurpGif(std::span<const std::uint8_t> bytes);

}  // namespace testing_support
