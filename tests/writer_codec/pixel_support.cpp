/*
 * Turns 0xRRGGBB colours into the blue, green, red and Spare bytes of a test image: 0x112233
 * becomes 33 22 11 A5 with the default Spare.
 */
#include "tests/writer_codec/pixel_support.h"

namespace writer_codec {

TTestImage::TTestImage(int W, int H, std::span<const std::uint32_t> Rgb, std::uint8_t Spare)
    : Width(W), Height(H) {
  Bits.reserve(Rgb.size() * 4);
  for (std::uint32_t c : Rgb) {
    Bits.push_back(static_cast<std::uint8_t>(c));
    Bits.push_back(static_cast<std::uint8_t>(c >> 8));
    Bits.push_back(static_cast<std::uint8_t>(c >> 16));
    Bits.push_back(Spare);
  }
}

}  // namespace writer_codec
