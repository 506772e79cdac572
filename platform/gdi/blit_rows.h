// Internal: the rows of a blit between bitmaps of any storage format (the
// destination never indexed), with the format conversions of the platform,
// on top of the row kernels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/gdi/gdi.h"
#include "platform/gdi/kernels.h"

namespace gdi::detail {

// The kernel operation of a supported raster operation code.
std::optional<kernels::Rop> RopFromCode(DWORD rop);
inline bool RopNeedsSource(kernels::Rop op) {
  return op != kernels::Rop::kBlack && op != kernels::Rop::kWhite;
}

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
            std::size_t n) const;

 private:
  kernels::Rop op_;
  int dstBpp_;
  int srcBpp_;
  std::uint32_t monoZero_;
  std::uint32_t monoOne_;
  std::uint32_t sourceBk_;
  const std::uint32_t* sourceTable_;
};

// Fills destination pixels [dx, dx + n) of a row (kBlack / kWhite).
void FillRow(kernels::Rop op, int dstBpp, std::uint8_t* dRow, std::size_t dx, std::size_t n);

}  // namespace gdi::detail
