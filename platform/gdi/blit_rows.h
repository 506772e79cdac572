// Internal: the rows of a blit between bitmaps of any storage format (the
// destination never indexed), with the format conversions of the platform,
// through the kernel table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/gdi/gdi.h"
#include "platform/gdi/kernel_table.h"

namespace gdi::detail {

// The kernel operation of a supported raster operation code.
std::optional<kernels::Rop> RopFromCode(DWORD rop);
inline bool RopNeedsSource(kernels::Rop op) {
  return op != kernels::Rop::kBlack && op != kernels::Rop::kWhite;
}

// The storage form of a bitmap format (1, 32 or kIndexed).
kernels::Form FormOf(int bitsPerPixel);

class RowBlitter {
 public:
  // monoZero / monoOne: the destination DC's text and background colours as
  // pixels (a mono source's 0 and 1 in a colour destination); sourceBk: the
  // source DC's background colour as a pixel (what becomes 1 in a mono
  // destination from a colour source).
  // srcBpp kIndexed: sourceTable gives the source's ready pixels.
  RowBlitter(kernels::Rop op, int dstBpp, int srcBpp, std::uint32_t monoZero, std::uint32_t monoOne,
             std::uint32_t sourceBk, const std::uint32_t* sourceTable = nullptr);

  // Destination pixels [dx, dx + n) of each row of the run from source
  // pixels [sx, sx + n) (source rows of sRowBytes bytes, in the source format).
  void Rows(const kernels::RowRun& rows, std::size_t dx, std::size_t sRowBytes, std::size_t sx,
            std::size_t n) const {
    if (n == 0 || rows.count == 0) return;
    kernels::BlitArgs args = args_;
    args.dx = dx;
    args.sRowBytes = sRowBytes;
    args.sx = sx;
    args.n = n;
    rows_(rows, args);
  }

 private:
  kernels::BlitRowsFn rows_;
  kernels::BlitArgs args_;
};

}  // namespace gdi::detail
