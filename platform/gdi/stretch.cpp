// StretchBlt: the call checked, resolved and clipped, then handed to the
// strategy of its mode and formats. The mapping of each axis is in
// stretch_axis.h; the pixels of a span are combined in the source's format
// (colour values ANDed or ORed bit by bit, mono bits likewise, or the first
// taken), or averaged over each destination pixel's area (HALFTONE where an
// axis shrinks), then converted to the destination's format and applied with
// the raster operation exactly as BitBlt does.
#include "platform/gdi/stretch_call.h"

namespace gdi::detail {
namespace {

kernels::Rop CombineFor(int mode) {
  switch (mode) {
    case WHITEONBLACK:
      return kernels::Rop::kOr;
    case COLORONCOLOR:
    case HALFTONE:  // where it does not average
      return kernels::Rop::kCopy;
    default:
      return kernels::Rop::kAnd;  // BLACKONWHITE
  }
}

// The strategy for the call, and draws with it.
void Stretch(const StretchCall& call) {
  StretchScratch& scratch = Scratch();
  if (call.dc.stretchMode == HALFTONE && call.sb.Format() == 32 && call.db.bitsPerPixel == 32 &&
      (call.sWidth > call.width || call.sHeight > call.height)) {
    StretchAveraged(call, scratch);
    return;
  }
  const kernels::Rop combine = CombineFor(call.dc.stretchMode);
  const bool combining = combine != kernels::Rop::kCopy;
  if (!BuildAxes(call, scratch, combining)) return;
  if (call.sb.Indexed() && scratch.rows.single && scratch.cols.single) {
    StretchSampledIndices(call, scratch);
  } else {
    StretchCombined(call, scratch, combine);
  }
}

}  // namespace

StretchScratch& Scratch() {
  thread_local StretchScratch scratch;
  return scratch;
}

bool BuildAxes(const StretchCall& call, StretchScratch& scratch, bool spans) {
  BuildAxis(scratch.cols, {call.left, call.width, call.box.left, call.box.right, call.sLeft,
                           call.sWidth, call.sb.width, spans});
  BuildAxis(scratch.rows, {call.top, call.height, call.box.top, call.box.bottom, call.sTop,
                           call.sHeight, call.sb.height, spans});
  return scratch.cols.Size() != 0 && scratch.rows.Size() != 0;
}

}  // namespace gdi::detail

using namespace gdi::detail;

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int swidth,
                int sheight, DWORD rop) {
  const auto op = RopFromCode(rop);
  if (!op) return FALSE;
  Target target = ResolveTarget(dst);
  if (target.dc == nullptr) return FALSE;
  // Mirroring (negative extents) is not supported.
  if (width < 0 || height < 0) return FALSE;
  const std::int64_t left = std::int64_t{x} + target.dc->origin.x;
  const std::int64_t top = std::int64_t{y} + target.dc->origin.y;
  const Box box = Intersect({left, top, left + width, top + height}, DeviceClip(*target.dc));
  if (!RopNeedsSource(*op)) {
    FillBox(*op, *target.bitmap, box);
    return TRUE;
  }
  Target source = ResolveTarget(src);
  if (source.dc == nullptr || swidth < 0 || sheight < 0) return FALSE;
  if (width == 0 || height == 0) return TRUE;
  if (swidth == 0 || sheight == 0) return FALSE;  // no source pixel to map
  if (width == swidth && height == sheight) {
    return BitBlt(dst, x, y, width, height, src, sx, sy, rop);
  }
  if (box.Empty() || target.bitmap->stock) return TRUE;
  // Before the source's format is read: they may be one bitmap.
  if (!BeginDrawing(*target.bitmap, box)) return FALSE;
  Stretch({*op, *target.dc, *source.dc, *target.bitmap, *source.bitmap, left, top, width, height,
           std::int64_t{sx} + source.dc->origin.x, std::int64_t{sy} + source.dc->origin.y, swidth,
           sheight, box});
  return TRUE;
}
