// PatBlt and BitBlt: clipping in device coordinates, then one kernel call for
// all the rows.
#include <cstring>

#include "platform/gdi/blit_setup.h"
#include "platform/gdi/kernels_masked.h"

namespace gdi::detail {

Target ResolveTarget(HDC handle) {
  Dc* dc = FindDc(handle);
  if (dc == nullptr || dc->kind == DcKind::kScreen) return {};
  Bitmap* bitmap = FindBitmap(dc->bitmap);
  if (bitmap == nullptr) return {};
  return {dc, bitmap};
}

RowsCopy::RowsCopy(const Bitmap& bitmap, std::int64_t top, std::int64_t bottom)
    : top_(top), stride_(bitmap.stride) {
  const auto rows = static_cast<std::size_t>(bottom - top);
  bytes_.resize(rows * stride_);
  std::memcpy(bytes_.data(), bitmap.Row(static_cast<int>(top)), rows * stride_);
}

bool FillBox(kernels::Rop op, Bitmap& bitmap, Box box) {
  if (box.Empty() || bitmap.stock) return true;
  if (!BeginDrawing(bitmap, box)) return false;
  kernels::BlitArgs args;
  args.op = op;
  args.dx = static_cast<std::size_t>(box.left);
  args.n = static_cast<std::size_t>(box.right - box.left);
  kernels::FindBlitRows(op, kernels::Form::kColor, FormOf(bitmap.bitsPerPixel))(
      {bitmap.Row(static_cast<int>(box.top)), bitmap.stride, nullptr, 0,
       static_cast<std::size_t>(box.bottom - box.top)},
      args);
  return true;
}

}  // namespace gdi::detail

using namespace gdi::detail;

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  const auto op = RopFromCode(rop);
  if (!op || RopNeedsSource(*op)) return FALSE;  // no brushes: only BLACKNESS / WHITENESS
  Target target = ResolveTarget(dc);
  if (target.dc == nullptr) return FALSE;
  if (width <= 0 || height <= 0) return TRUE;
  const std::int64_t left = std::int64_t{x} + target.dc->origin.x;
  const std::int64_t top = std::int64_t{y} + target.dc->origin.y;
  return FillBox(*op, *target.bitmap,
                 Intersect({left, top, left + width, top + height}, DeviceClip(*target.dc)))
             ? TRUE
             : FALSE;
}

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop) {
  const auto op = RopFromCode(rop);
  if (!op) return FALSE;
  Target target = ResolveTarget(dst);
  if (target.dc == nullptr) return FALSE;
  Target source;
  if (RopNeedsSource(*op)) {
    source = ResolveTarget(src);
    if (source.dc == nullptr) return FALSE;
  }
  if (width <= 0 || height <= 0) return TRUE;

  // Destination box in device coordinates, cut by the bitmap and the clip.
  const std::int64_t left = std::int64_t{x} + target.dc->origin.x;
  const std::int64_t top = std::int64_t{y} + target.dc->origin.y;
  Box box = Intersect({left, top, left + width, top + height}, DeviceClip(*target.dc));
  if (source.dc == nullptr) return FillBox(*op, *target.bitmap, box) ? TRUE : FALSE;
  // Source pixel of destination pixel (X, Y) is (X + offX, Y + offY); the
  // source DC's origin applies, its clip rectangle does not.
  const std::int64_t offX = std::int64_t{sx} + source.dc->origin.x - left;
  const std::int64_t offY = std::int64_t{sy} + source.dc->origin.y - top;
  const Bitmap& sb = *source.bitmap;
  box = Intersect(box, {-offX, -offY, sb.width - offX, sb.height - offY});
  if (box.Empty() || target.bitmap->stock) return TRUE;

  Bitmap& db = *target.bitmap;
  // An indexed picture copied over the whole of a colour bitmap (a frame
  // over the whole composite): the bitmap takes its indices, a quarter of
  // the bytes to write. Surfaces stay 32-bit for presenting. A bitmap never
  // drawn into takes them at the first such copy (a new composite's fresh
  // pages stay untouched), others at the second in a row.
  const bool wholeCopy = *op == gdi::kernels::Rop::kCopy && sb.Indexed() && &sb != &db &&
                         db.Format() == 32 && db.surfaceUsers == 0 && box.left == 0 &&
                         box.top == 0 && box.right == db.width && box.bottom == db.height;
  if (wholeCopy && (db.Indexed() || db.wholeCopyVersion == db.version) &&
      TakeIndices(db, sb, static_cast<std::size_t>(offX), static_cast<std::size_t>(offY))) {
    ++db.version;
    return TRUE;
  }
  // Before the source's format is read: they may be one bitmap.
  if (!BeginDrawing(db, box)) return FALSE;
  if (wholeCopy) db.wholeCopyVersion = db.version;
  const auto n = static_cast<std::size_t>(box.right - box.left);
  const auto dx = static_cast<std::size_t>(box.left);
  const auto srcX = static_cast<std::size_t>(box.left + offX);
  RowBlitter blitter(*op, db.bitsPerPixel, sb.bitsPerPixel, PixelFromColorRef(target.dc->textColor),
                     PixelFromColorRef(target.dc->bkColor), PixelFromColorRef(source.dc->bkColor),
                     TableOf(sb));
  const auto rows = static_cast<std::size_t>(box.bottom - box.top);
  std::uint8_t* dRow = db.Row(static_cast<int>(box.top));
  if (&sb == &db) {
    // Overlapping rectangles of one bitmap: read from a copy of the rows.
    const RowsCopy copy(sb, box.top + offY, box.bottom + offY);
    blitter.Rows({dRow, db.stride, copy.Row(box.top + offY), sb.stride, rows}, dx, sb.stride, srcX,
                 n);
    return TRUE;
  }
  blitter.Rows({dRow, db.stride, sb.Row(static_cast<int>(box.top + offY)), sb.stride, rows}, dx,
               sb.stride, srcX, n);
  return TRUE;
}

BOOL gdi::MaskedXorBlt(HDC dst, int x, int y, int width, int height, HDC mask, int mx, int my,
                       HDC colour, int cx, int cy) {
  auto separately = [&] {
    const BOOL anded = BitBlt(dst, x, y, width, height, mask, mx, my, SRCAND);
    const BOOL xored = BitBlt(dst, x, y, width, height, colour, cx, cy, SRCINVERT);
    return anded && xored ? TRUE : FALSE;
  };
  const Target target = ResolveTarget(dst);
  const Target m = ResolveTarget(mask);
  const Target c = ResolveTarget(colour);
  if (target.dc == nullptr || m.dc == nullptr || c.dc == nullptr || width <= 0 || height <= 0)
    return separately();
  Bitmap& db = *target.bitmap;
  const Bitmap& mb = *m.bitmap;
  const Bitmap& cb = *c.bitmap;
  if (db.stock || db.bitsPerPixel != 32 || mb.bitsPerPixel != 1 || cb.Format() != 32 ||
      &db == &mb || &db == &cb) {
    return separately();
  }
  // Each call's box as BitBlt cuts it: destination, its clip, its source.
  const std::int64_t left = std::int64_t{x} + target.dc->origin.x;
  const std::int64_t top = std::int64_t{y} + target.dc->origin.y;
  const Box box = Intersect({left, top, left + width, top + height}, DeviceClip(*target.dc));
  const std::int64_t mOffX = std::int64_t{mx} + m.dc->origin.x - left;
  const std::int64_t mOffY = std::int64_t{my} + m.dc->origin.y - top;
  const std::int64_t cOffX = std::int64_t{cx} + c.dc->origin.x - left;
  const std::int64_t cOffY = std::int64_t{cy} + c.dc->origin.y - top;
  const Box mBox = Intersect(box, {-mOffX, -mOffY, mb.width - mOffX, mb.height - mOffY});
  const Box cBox = Intersect(box, {-cOffX, -cOffY, cb.width - cOffX, cb.height - cOffY});
  if (mBox.Empty() && cBox.Empty()) return TRUE;
  if (mBox.left != cBox.left || mBox.top != cBox.top || mBox.right != cBox.right ||
      mBox.bottom != cBox.bottom) {
    return separately();
  }
  if (!BeginDrawing(db, mBox)) return FALSE;
  const auto rows = static_cast<std::size_t>(mBox.bottom - mBox.top);
  const auto dx = static_cast<std::size_t>(mBox.left);
  const kernels::RowRun run{db.Row(static_cast<int>(mBox.top)), db.stride,
                            cb.Row(static_cast<int>(mBox.top + cOffY)), cb.stride, rows};
  const kernels::MaskRun maskRun{mb.Row(static_cast<int>(mBox.top + mOffY)),
                                 mb.stride,
                                 mb.stride,
                                 static_cast<std::size_t>(mBox.left + mOffX),
                                 PixelFromColorRef(target.dc->textColor),
                                 PixelFromColorRef(target.dc->bkColor)};
  const auto cx0 = static_cast<std::size_t>(mBox.left + cOffX);
  const auto n = static_cast<std::size_t>(mBox.right - mBox.left);
  if (cb.Indexed()) {
    kernels::MaskedXorIndexedRows(run, dx, cx0, maskRun, n, cb.table->data());
  } else {
    kernels::MaskedXorRows(run, dx, cx0, maskRun, n);
  }
  return TRUE;
}
