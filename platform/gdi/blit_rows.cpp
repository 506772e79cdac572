// The rows of a blit with format conversion. Compiled with -O3.
#include "platform/gdi/blit_rows.h"

#include <vector>

#include "platform/gdi/objects.h"

namespace gdi::detail {

using kernels::Rop;

// A code outside this list gives nullopt, which BitBlt and PatBlt turn into FALSE before drawing.
std::optional<Rop> RopFromCode(DWORD rop) {
  switch (rop) {
    case SRCCOPY:
      return Rop::kCopy;
    case SRCAND:
      return Rop::kAnd;
    case SRCINVERT:
      return Rop::kXor;
    case DSTANDNOTSRC:
      return Rop::kAndNot;
    case BLACKNESS:
      return Rop::kBlack;
    case WHITENESS:
      return Rop::kWhite;
    default:
      return std::nullopt;
  }
}

// The table is kept as a pointer, not copied, so the source bitmap must hold on to it until Rows
// has run.
RowBlitter::RowBlitter(Rop op, int dstBpp, int srcBpp, std::uint32_t monoZero,
                       std::uint32_t monoOne, std::uint32_t sourceBk,
                       const std::uint32_t* sourceTable)
    : op_(op),
      dstBpp_(dstBpp),
      srcBpp_(srcBpp),
      monoZero_(monoZero),
      monoOne_(monoOne),
      sourceBk_(sourceBk),
      sourceTable_(sourceTable) {}

// Picks one kernel by the pair of formats. The destination must be 1 or 32 bits, which callers
// ensure with MakeDirect; the mono colours matter only from 1 to 32 bits, and sourceBk_ only from
// colour to mono.
void RowBlitter::Rows(const kernels::RowRun& rows, std::size_t dx, std::size_t sRowBytes,
                      std::size_t sx, std::size_t n) const {
  if (n == 0 || rows.count == 0) return;
  // The conversions are fused with the operation: one pass over each row.
  if (srcBpp_ == kIndexed && dstBpp_ != 32) {
    // Into mono (rare): each row through the table, then as a colour row.
    thread_local std::vector<std::uint32_t> colours;
    // Grows and never shrinks, so later rows and blits on the same thread reuse the buffer.
    if (colours.size() < n) colours.resize(n);
    for (std::size_t k = 0; k < rows.count; ++k) {
      kernels::Index8ToColor(colours.data(), rows.s + k * rows.sStride + sx, n, sourceTable_);
      // sx was used up by the lookup, so the colours start at 0; a run of one row needs no
      // strides.
      kernels::ReduceColorRop(op_,
                              {rows.d + k * rows.dStride, 0,
                               reinterpret_cast<const std::uint8_t*>(colours.data()), 0, 1},
                              dx, 0, n, sourceBk_);
    }
    return;
  }
  if (dstBpp_ == 32) {
    if (srcBpp_ == kIndexed) {
      kernels::IndexedRop(op_, rows, dx, sx, n, sourceTable_);
    } else if (srcBpp_ == 32) {
      kernels::ColorRop(op_, rows, dx, sx, n);
    } else {
      kernels::ExpandMonoRop(op_, rows, dx, sRowBytes, sx, n, monoZero_, monoOne_);
    }
  } else if (srcBpp_ == 1) {
    // Mono to mono works on the bits themselves, without either DC's colours.
    kernels::MonoRop(op_, rows, dx, sRowBytes, sx, n);
  } else {
    kernels::ReduceColorRop(op_, rows, dx, sx, n, sourceBk_);
  }
}

// Any operation but kWhite fills with black, so callers pass only the two that need no source. dx
// counts pixels: 3 is 12 bytes in at 32 bits, but a bit position in a mono row.
void FillRow(Rop op, int dstBpp, std::uint8_t* dRow, std::size_t dx, std::size_t n) {
  if (dstBpp == 32) {
    kernels::ColorFill(reinterpret_cast<std::uint32_t*>(dRow) + dx, n,
                       op == Rop::kWhite ? kernels::kWhitePixel : 0u);
  } else {
    kernels::MonoFill(dRow, dx, n, op == Rop::kWhite);
  }
}

}  // namespace gdi::detail
