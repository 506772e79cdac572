// BGRX pixel buffers for the palette tests.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "gif/palette_builder.h"

namespace writer_codec {

// Colours are written 0xRRGGBB; the fourth byte of each pixel gets Spare, so
// that a test shows it is never read.
struct TTestImage {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Bits;

  TTestImage(int W, int H, std::span<const std::uint32_t> Rgb, std::uint8_t Spare = 0xA5);
  gif::TBGRXPixels View() const { return {Width, Height, Bits}; }
};

// 0xRRGGBB to a TColor (0x00BBGGRR).
constexpr std::uint32_t ToTColor(std::uint32_t Rgb) {
  return ((Rgb & 0xFF) << 16) | (Rgb & 0xFF00) | ((Rgb >> 16) & 0xFF);
}

}  // namespace writer_codec
