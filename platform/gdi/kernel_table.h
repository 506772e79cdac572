// Internal: the one place that answers "which row function runs": for the
// rows of a blit (its operation, source and destination format), for the
// rows of a DIB, and for looking indices up. The kernels themselves are
// built for the baseline and for AVX2, the build chosen when the program
// loads; the way indices are looked up is chosen at run time from what the
// processor has (kernels_lookup.h), and the table holds that choice too.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gdi/kernels.h"
#include "platform/gdi/kernels_lookup.h"

namespace gdi::kernels {

// How a row's pixels are stored.
enum class Form : std::uint8_t {
  kMono,     // a bit a pixel
  kColor,    // 0x00RRGGBB
  kIndexed,  // a byte a pixel into a table of 256 colour pixels
};
inline constexpr std::size_t kForms = 3;

// What a blit's rows take beside the rows themselves (RowRun): destination
// pixels [dx, dx + n) from source pixels [sx, sx + n) of rows of sRowBytes.
struct BlitArgs {
  Rop op = Rop::kCopy;
  std::size_t dx = 0, sRowBytes = 0, sx = 0, n = 0;
  std::uint32_t zero = 0, one = kWhitePixel;  // a mono source's 0 and 1 into colour
  std::uint32_t match = kWhitePixel;          // the colour that becomes 1 into mono
  const std::uint32_t* lut = nullptr;         // an indexed source's ready pixels
};
using BlitRowsFn = void (*)(const RowRun& rows, const BlitArgs& args);

// The rows function of op from source form src into destination form dst
// (never indexed). kBlack and kWhite read no source: src does not matter.
BlitRowsFn FindBlitRows(Rop op, Form src, Form dst);

// A DIB row of n pixels of bitCount (1, 4, 8, 24 or 32) bits into a row of
// form dst (colour or mono). lut: the DIB's table, for a mono destination
// already black and white; sRowBytes: the DIB row's bytes.
struct DibArgs {
  const std::uint32_t* lut = nullptr;
  std::size_t sRowBytes = 0;
};
using DibRowFn = void (*)(std::uint8_t* d, const std::uint8_t* s, std::size_t n,
                          const DibArgs& args);
DibRowFn FindDibRow(unsigned bitCount, Form dst);

// The index lookup of a job of `pixels` pixels in rows of `rowPixels`
// through lut: through planes in registers where the processor has a way
// and the job is large enough for making them to pay, else scalar.
class IndexLookup {
 public:
  IndexLookup(const std::uint32_t* lut, std::size_t rowPixels, std::size_t pixels);
  IndexLookup(const IndexLookup&) = delete;
  IndexLookup& operator=(const IndexLookup&) = delete;
  // d[0, n) = the pixels of indices s[0, n).
  void Row(std::uint32_t* d, const std::uint8_t* s, std::size_t n) const {
    LookupRow(d, s, n, lut_, planes_);
  }
  // The same as planes of `stride` bytes (LookupPlanarRow).
  void PlanarRow(std::uint8_t* d, std::size_t stride, const std::uint8_t* s, std::size_t n) const {
    LookupPlanarRow(d, stride, s, n, lut_, planes_);
  }
  const LutPlanes* Planes() const { return planes_; }

 private:
  const std::uint32_t* lut_;
  LutPlanes own_;
  const LutPlanes* planes_ = nullptr;
};

// Mono destinations: a colour becomes white when its luminance is at least
// half, else black; so black and white map exactly.
constexpr std::uint32_t ToBlackWhite(std::uint32_t pixel) {
  const std::uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
  return (r * 77 + g * 150 + b * 29) >> 8 >= 128 ? kWhitePixel : 0u;
}

}  // namespace gdi::kernels
