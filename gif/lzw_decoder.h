// LZW decoder for GIF image data: colour indices and transparency mask in one pass.
#pragma once

#include <cstdint>
#include <span>

namespace gif {

struct DecodeParams {
  int width;
  int height;
  bool interlaced;
  bool transparent;
  std::uint8_t transparentIndex;
};

// What Decompress returns.
inline constexpr int kEndCode = -2;    // the end code ended the data
inline constexpr int kDataEnded = -1;  // the data ran out first, or the frame was not decoded

// What a decoding found beside its result.
struct DecodeFacts {
  // The mask marks every pixel whose byte is the transparent index and no
  // other: no value of 256 or more was written (whose low byte could be
  // it), and every pixel was reached or the index is not 0 (the zeros of
  // pixels not reached are then no such byte). False when it cannot tell.
  bool maskExact = false;
};

// pos: on the LZW minimum code size byte; end: one past the last byte of the file in memory.
// indices: height rows of stride8 bytes, zero-filled by the caller; mask: height rows of
// maskStride bytes (first pixel in bit 7), zero-filled, or empty when !transparent (then never
// touched).
// On return pos is just past the image data's block terminator, or at end when the data stops
// early. Returns kEndCode when the end code ended the data, kDataEnded when the data ran out before
// an end code (also for frames that hold no pixels or cannot be decoded: their sub-blocks are
// skipped).
// Throws std::invalid_argument when the buffers are too small for the frame; nothing is written
// then.
int Decompress(const std::uint8_t*& pos, const std::uint8_t* end, const DecodeParams& p,
               std::span<std::uint8_t> indices, int stride8, std::span<std::uint8_t> mask,
               int maskStride);
// The same, telling what the decoding found.
int Decompress(const std::uint8_t*& pos, const std::uint8_t* end, const DecodeParams& p,
               std::span<std::uint8_t> indices, int stride8, std::span<std::uint8_t> mask,
               int maskStride, DecodeFacts& facts);

}  // namespace gif
