// PatBlt and BitBlt: clipping in device coordinates, then one kernel call for
// all the rows.
#include <cstring>

#include "platform/gdi/blit_setup.h"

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

Source ResolveSource(HDC handle) {
  const Target t = ResolveTarget(handle);
  if (t.dc == nullptr) return {};
  return {t.bitmap, t.dc->origin, t.dc->bkColor};
}

Source BitmapSource(HBITMAP handle) {
  return {FindBitmap(handle ? handle : StockBitmap())};
}

bool Fill(const Target& target, int x, int y, int width, int height, kernels::Rop op) {
  if (width <= 0 || height <= 0) return true;
  return FillBox(op, *target.bitmap, DestinationBox(target, x, y, width, height));
}

bool Blit(const Target& target, int x, int y, int width, int height, const Source& source, int sx,
          int sy, kernels::Rop op) {
  if (!RopNeedsSource(op)) return Fill(target, x, y, width, height, op);
  if (source.bitmap == nullptr) return false;
  if (width <= 0 || height <= 0) return true;

  // Destination box in device coordinates, cut by the bitmap and the clip,
  // then by the source bitmap (the source DC's origin applies, its clip
  // rectangle does not): source pixel of (X, Y) is (X + off.x, Y + off.y).
  const Offset off = SourceOffset(target, x, y, source, sx, sy);
  const Bitmap& sb = *source.bitmap;
  const Box box = CutToSource(DestinationBox(target, x, y, width, height), sb, off);
  if (box.Empty() || target.bitmap->stock) return true;

  Bitmap& db = *target.bitmap;
  // An indexed picture copied over the whole of a colour bitmap (a frame
  // over the whole composite): the bitmap takes its indices, a quarter of
  // the bytes to write. Surfaces stay 32-bit for presenting. A bitmap never
  // drawn into takes them at the first such copy (a new composite's fresh
  // pages stay untouched), others at the second in a row.
  const bool wholeCopy = op == kernels::Rop::kCopy && sb.Indexed() && &sb != &db &&
                         db.Format() == 32 && db.surfaceUsers == 0 && box.left == 0 &&
                         box.top == 0 && box.right == db.width && box.bottom == db.height;
  if (wholeCopy && (db.Indexed() || db.wholeCopyVersion == db.version) &&
      TakeIndices(db, sb, static_cast<std::size_t>(off.x), static_cast<std::size_t>(off.y))) {
    ++db.version;
    return true;
  }
  // Before the source's format is read: they may be one bitmap.
  if (!BeginDrawing(db, box)) return false;
  if (wholeCopy) db.wholeCopyVersion = db.version;
  const auto n = static_cast<std::size_t>(box.right - box.left);
  const auto dx = static_cast<std::size_t>(box.left);
  const auto srcX = static_cast<std::size_t>(box.left + off.x);
  RowBlitter blitter(op, db.bitsPerPixel, sb.bitsPerPixel, PixelFromColorRef(target.dc->textColor),
                     PixelFromColorRef(target.dc->bkColor), PixelFromColorRef(source.bkColor),
                     TableOf(sb));
  const auto rows = static_cast<std::size_t>(box.bottom - box.top);
  std::uint8_t* dRow = db.Row(static_cast<int>(box.top));
  if (&sb == &db) {
    // Overlapping rectangles of one bitmap: read from a copy of the rows.
    const RowsCopy copy(sb, box.top + off.y, box.bottom + off.y);
    blitter.Rows({dRow, db.stride, copy.Row(box.top + off.y), sb.stride, rows}, dx, sb.stride, srcX,
                 n);
    return true;
  }
  blitter.Rows({dRow, db.stride, sb.Row(static_cast<int>(box.top + off.y)), sb.stride, rows}, dx,
               sb.stride, srcX, n);
  return true;
}

}  // namespace gdi::detail

using namespace gdi::detail;

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  const auto op = RopFromCode(rop);
  if (!op || RopNeedsSource(*op)) return FALSE;  // no brushes: only BLACKNESS / WHITENESS
  const Target target = ResolveTarget(dc);
  if (target.dc == nullptr) return FALSE;
  return Fill(target, x, y, width, height, *op) ? TRUE : FALSE;
}

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop) {
  const auto op = RopFromCode(rop);
  if (!op) return FALSE;
  const Target target = ResolveTarget(dst);
  if (target.dc == nullptr) return FALSE;
  const Source source = RopNeedsSource(*op) ? ResolveSource(src) : Source{};
  return Blit(target, x, y, width, height, source, sx, sy, *op) ? TRUE : FALSE;
}
