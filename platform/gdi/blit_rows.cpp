// One blit row with format conversion. Compiled with -O3.
#include "platform/gdi/blit_rows.h"

namespace gdi::detail {

using kernels::Rop;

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

RowBlitter::RowBlitter(Rop op, int dstBpp, int srcBpp, std::uint32_t monoZero,
                       std::uint32_t monoOne, std::uint32_t sourceBk, std::size_t maxRow)
    : op_(op),
      dstBpp_(dstBpp),
      srcBpp_(srcBpp),
      monoZero_(monoZero),
      monoOne_(monoOne),
      sourceBk_(sourceBk) {
  if (dstBpp_ == 32 && srcBpp_ == 1 && op_ != Rop::kCopy) color_.resize(maxRow);
  if (dstBpp_ == 1 && srcBpp_ == 32) mono_.resize(kernels::MonoBytes(maxRow));
}

void RowBlitter::Row(std::uint8_t* dRow, std::size_t dx, const std::uint8_t* sRow,
                     std::size_t sRowBytes, std::size_t sx, std::size_t n) {
  if (n == 0) return;
  auto* dColor = reinterpret_cast<std::uint32_t*>(dRow) + dx;
  if (dstBpp_ == 32 && srcBpp_ == 32) {
    kernels::ColorRop(op_, dColor, reinterpret_cast<const std::uint32_t*>(sRow) + sx, n);
  } else if (dstBpp_ == 1 && srcBpp_ == 1) {
    kernels::MonoRop(op_, dRow, dx, sRow, sRowBytes, sx, n);
  } else if (dstBpp_ == 32) {
    if (op_ == Rop::kCopy) {
      kernels::ExpandMono(dColor, sRow, sRowBytes, sx, n, monoZero_, monoOne_);
    } else {
      kernels::ExpandMono(color_.data(), sRow, sRowBytes, sx, n, monoZero_, monoOne_);
      kernels::ColorRop(op_, dColor, color_.data(), n);
    }
  } else {
    kernels::ReduceColor(mono_.data(), reinterpret_cast<const std::uint32_t*>(sRow) + sx, n,
                         sourceBk_);
    kernels::MonoRop(op_, dRow, dx, mono_.data(), kernels::MonoBytes(n), 0, n);
  }
}

void FillRow(Rop op, int dstBpp, std::uint8_t* dRow, std::size_t dx, std::size_t n) {
  if (dstBpp == 32) {
    kernels::ColorFill(reinterpret_cast<std::uint32_t*>(dRow) + dx, n,
                       op == Rop::kWhite ? kernels::kWhitePixel : 0u);
  } else {
    kernels::MonoFill(dRow, dx, n, op == Rop::kWhite);
  }
}

}  // namespace gdi::detail
