// Facts of the GIF format shared by the readers, the decoder and the writer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace gif {

// 2 to the powers 0 to 15: clear codes, mask bits and colour table sizes.
inline constexpr std::array<std::uint16_t, 16> kPowersOfTwo = {
    1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768};

// Row strides of a frame's buffers, the rule of device-independent bitmaps:
// 8-bit indices rounded up to 4 bytes, 1-bit mask rounded up to 32 bits.
constexpr int Stride8(int width) {
  return (width + 3) / 4 * 4;
}
constexpr int MaskStride(int width) {
  return (width + 31) / 32 * 4;
}

// At most this many images of a file are read, and written.
inline constexpr int kMaxFrames = 256;

// A little-endian unsigned 16-bit field of the stream.
constexpr std::uint16_t ReadWord(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Colour table bytes for the size field s of a packed byte: 2^(s + 1) triples.
constexpr std::size_t ColorTableBytes(std::uint8_t packed) {
  return 3u * kPowersOfTwo[(packed & 7) + 1];
}

}  // namespace gif
