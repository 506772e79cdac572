// The rows of a blit with format conversion, through the kernel table.
#include "platform/gdi/blit_rows.h"

#include "platform/gdi/objects.h"

namespace gdi::detail {

using kernels::Rop;

// An empty result makes BitBlt and PatBlt return FALSE before they look up a DC.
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

// Any depth other than 1 and kIndexed counts as colour; nothing is rejected here.
kernels::Form FormOf(int bitsPerPixel) {
  return bitsPerPixel == 1          ? kernels::Form::kMono
         : bitsPerPixel == kIndexed ? kernels::Form::kIndexed
                                    : kernels::Form::kColor;
}

// The kernel is chosen once, by source form and then destination form, the reverse of the
// parameter order here. Rows adds the position and length to a copy of these arguments, so one
// blitter can serve several runs.
RowBlitter::RowBlitter(Rop op, int dstBpp, int srcBpp, std::uint32_t monoZero,
                       std::uint32_t monoOne, std::uint32_t sourceBk,
                       const std::uint32_t* sourceTable)
    : rows_(kernels::FindBlitRows(op, FormOf(srcBpp), FormOf(dstBpp))) {
  args_.op = op;
  args_.zero = monoZero;
  args_.one = monoOne;
  args_.match = sourceBk;
  args_.lut = sourceTable;
}

}  // namespace gdi::detail
