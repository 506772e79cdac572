// Running a decoder on exact-size buffers; the code packer and the corpus come from
// tests/support, the frames of a file from the block walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <vector>

#include "gif/gif_format.h"
#include "gif/lzw_decoder.h"
#include "tests/support/corpus.h"
#include "tests/support/every_image.h"
#include "tests/support/gif_bytes.h"

namespace lzw_test {

using gif::MaskStride;
using gif::Stride8;
using testing_support::CodeStream;
using testing_support::CorpusFile;
using testing_support::CorpusFiles;
using testing_support::EveryImage;
using testing_support::FoundImage;
using testing_support::ImageData;
using testing_support::ReadFile;

struct Result {
  int status = 0;
  std::ptrdiff_t consumed = 0;  // how far pos moved
  std::vector<std::uint8_t> indices;
  std::vector<std::uint8_t> mask;
  bool operator==(const Result&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Result& r);

using DecodeFn = int (*)(const std::uint8_t*&, const std::uint8_t*, const gif::DecodeParams&,
                         std::span<std::uint8_t>, int, std::span<std::uint8_t>, int);

// Decodes from `offset` of a private copy of `file` (exact size, so that a read past its end
// shows under the sanitizers) into exact-size, zero-filled buffers.
Result Run(DecodeFn fn, std::span<const std::uint8_t> file, std::size_t offset,
           const gif::DecodeParams& p);

Result RunFast(std::span<const std::uint8_t> file, std::size_t offset, const gif::DecodeParams& p);
Result RunOracle(std::span<const std::uint8_t> file, std::size_t offset,
                 const gif::DecodeParams& p);

}  // namespace lzw_test
