// Helpers of the gdi tests: a leak-checking fixture, memory DCs with a bitmap
// selected, pixel access through gdi::ViewBitmap, and a literal per-pixel
// reference of BitBlt and StretchBlt to compare the word kernels with.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/memory_budget.h"

namespace gditest {

// Every test starts and ends with no live GDI object and no reserved memory.
class GdiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// A memory DC with its own bitmap selected; undone in the platform's order
// (select the previous bitmap back, delete the bitmap, delete the DC).
class MemoryBitmap {
 public:
  MemoryBitmap(int width, int height, int bitsPerPixel);
  ~MemoryBitmap();
  MemoryBitmap(const MemoryBitmap&) = delete;
  MemoryBitmap& operator=(const MemoryBitmap&) = delete;

  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bitmap_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HBITMAP old_;
  int width_;
  int height_;
};

// Pixel value: 0x00RRGGBB for colour, 0 or 1 for mono.
std::uint32_t GetPixel(HBITMAP bitmap, int x, int y);
void SetPixel(HBITMAP bitmap, int x, int y, std::uint32_t value);
void FillAll(HBITMAP bitmap, std::uint32_t value);
// Random pixels (colour: from a small set of values so that some equal the
// background colour; mono: random bits).
void FillRandom(HBITMAP bitmap, std::mt19937& rng);

// A snapshot of a bitmap's pixels, for the reference model.
struct Image {
  int width = 0;
  int height = 0;
  int bpp = 0;
  std::vector<std::uint32_t> px;
  std::uint32_t& at(int x, int y) { return px[static_cast<std::size_t>(y) * width + x]; }
  std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * width + x]; }
  friend bool operator==(const Image&, const Image&) = default;
};
Image Snapshot(HBITMAP bitmap);
// Human-readable first difference, empty when equal.
std::string FirstDifference(const Image& expected, const Image& actual);

// The DC state the reference model needs.
struct DcState {
  int originX = 0, originY = 0;
  bool clipped = false;
  int clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;  // device coordinates
  COLORREF text = 0, bk = 0x00FFFFFF;
  int mode = BLACKONWHITE;
};

// Per-pixel reference of BitBlt / StretchBlt (the documented mapping, no
// word tricks); modifies dst.
void ReferenceBitBlt(Image& dst, const DcState& d, int x, int y, int w, int h, const Image& src,
                     const DcState& s, int sx, int sy, DWORD rop);
void ReferenceStretchBlt(Image& dst, const DcState& d, int x, int y, int w, int h, const Image& src,
                         const DcState& s, int sx, int sy, int sw, int sh, DWORD rop);

constexpr std::uint32_t Pixel(COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

}  // namespace gditest
