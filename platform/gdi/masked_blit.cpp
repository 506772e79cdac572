// Premultiplied pictures laid over what lies there in one pass: MaskedXorBlt
// (a mask's AND and a colour's XOR), and ComposeFrameBlt, which lays a frame
// into a composite's image and mask with one lookup of each object and one
// pass over the rows.
#include "platform/gdi/blit_setup.h"
#include "platform/gdi/kernels_masked.h"

namespace gdi::detail {
namespace {

bool SameBox(const Box& a, const Box& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

Box Shifted(const Box& box, const Offset& off) {
  return {box.left + off.x, box.top + off.y, box.right + off.x, box.bottom + off.y};
}

// The rows of a masked XOR into db over box (device coordinates, made
// direct already), the mask and colour pixels of (X, Y) at their offsets;
// `into`: a mono destination the mask is ANDed into on the way.
void MaskedXorBox(Bitmap& db, const Box& box, const Dc& dc, const Bitmap& mb, const Offset& mOff,
                  const Bitmap& cb, const Offset& cOff, const kernels::MonoAndRun* into) {
  const auto rows = static_cast<std::size_t>(box.bottom - box.top);
  const kernels::RowRun run{db.Row(static_cast<int>(box.top)), db.stride,
                            cb.Row(static_cast<int>(box.top + cOff.y)), cb.stride, rows};
  const kernels::MaskRun maskRun{mb.Row(static_cast<int>(box.top + mOff.y)),
                                 mb.stride,
                                 mb.stride,
                                 static_cast<std::size_t>(box.left + mOff.x),
                                 PixelFromColorRef(dc.textColor),
                                 PixelFromColorRef(dc.bkColor)};
  kernels::MaskedXorRows(run, static_cast<std::size_t>(box.left),
                         static_cast<std::size_t>(box.left + cOff.x), maskRun,
                         static_cast<std::size_t>(box.right - box.left), TableOf(cb), into);
}

// Whether the one-pass kernel takes a mono mask and a colour source into
// this colour destination (else the two blits do).
bool OnePass(const Bitmap& db, const Bitmap& mb, const Bitmap& cb) {
  return !db.stock && db.Format() == 32 && mb.bitsPerPixel == 1 && cb.Format() == 32 && &db != &cb;
}

}  // namespace

bool MaskedXor(const Target& target, int x, int y, int width, int height, const Source& mask,
               int mx, int my, const Source& colour, int cx, int cy) {
  auto separately = [&] {
    const bool anded = Blit(target, x, y, width, height, mask, mx, my, kernels::Rop::kAnd);
    const bool xored = Blit(target, x, y, width, height, colour, cx, cy, kernels::Rop::kXor);
    return anded && xored;
  };
  if (mask.bitmap == nullptr || colour.bitmap == nullptr || width <= 0 || height <= 0)
    return separately();
  Bitmap& db = *target.bitmap;
  const Bitmap& mb = *mask.bitmap;
  const Bitmap& cb = *colour.bitmap;
  // An indexed destination is the two calls' business (each makes it plain).
  if (db.Indexed() || !OnePass(db, mb, cb)) return separately();
  // Each call's box as BitBlt cuts it: destination, its clip, its source.
  const Box box = DestinationBox(target, x, y, width, height);
  const Offset mOff = SourceOffset(target, x, y, mask, mx, my);
  const Offset cOff = SourceOffset(target, x, y, colour, cx, cy);
  const Box mBox = CutToSource(box, mb, mOff);
  const Box cBox = CutToSource(box, cb, cOff);
  if (mBox.Empty() && cBox.Empty()) return true;
  if (!SameBox(mBox, cBox)) return separately();
  if (!BeginDrawing(db, mBox)) return false;
  MaskedXorBox(db, mBox, *target.dc, mb, mOff, cb, cOff, nullptr);
  return true;
}

}  // namespace gdi::detail

using namespace gdi::detail;

BOOL gdi::MaskedXorBlt(HDC dst, int x, int y, int width, int height, HDC mask, int mx, int my,
                       HDC colour, int cx, int cy) {
  const Target target = ResolveTarget(dst);
  if (target.dc == nullptr) return FALSE;
  return MaskedXor(target, x, y, width, height, ResolveSource(mask), mx, my, ResolveSource(colour),
                   cx, cy)
             ? TRUE
             : FALSE;
}

BOOL gdi::ComposeFrameBlt(HDC image, HDC mask, int x, int y, int width, int height, HBITMAP picture,
                          HBITMAP pictureMask) {
  const Target img = ResolveTarget(image);
  const Target cm = mask ? ResolveTarget(mask) : Target{};
  const Source pic = BitmapSource(picture);
  if (!pictureMask) {
    const bool masked =
        !mask || (cm.dc != nullptr && Fill(cm, x, y, width, height, kernels::Rop::kBlack));
    const bool drawn =
        img.dc != nullptr && Blit(img, x, y, width, height, pic, 0, 0, kernels::Rop::kCopy);
    return masked && drawn ? TRUE : FALSE;
  }
  const Source pm = BitmapSource(pictureMask);
  // One pass: both destinations take the same pixels of the frame.
  if (img.dc != nullptr && cm.dc != nullptr && pm.bitmap != nullptr && pic.bitmap != nullptr &&
      width > 0 && height > 0 && !cm.bitmap->stock && cm.bitmap->bitsPerPixel == 1 &&
      cm.bitmap != pm.bitmap && OnePass(*img.bitmap, *pm.bitmap, *pic.bitmap)) {
    const Bitmap& pmb = *pm.bitmap;
    const Offset mOff = SourceOffset(img, x, y, pm, 0, 0);
    const Offset cOff = SourceOffset(img, x, y, pic, 0, 0);
    const Offset aOff = SourceOffset(cm, x, y, pm, 0, 0);
    const Box box = DestinationBox(img, x, y, width, height);
    const Box mBox = CutToSource(box, pmb, mOff);
    const Box aBox = CutToSource(DestinationBox(cm, x, y, width, height), pmb, aOff);
    if (!mBox.Empty() && SameBox(mBox, CutToSource(box, *pic.bitmap, cOff)) &&
        SameBox(Shifted(mBox, mOff), Shifted(aBox, aOff))) {
      Bitmap& ab = *cm.bitmap;
      const bool anded = BeginDrawing(ab, aBox);
      const bool laid = BeginDrawing(*img.bitmap, mBox);
      const kernels::MonoAndRun into{ab.Row(static_cast<int>(aBox.top)), ab.stride,
                                     static_cast<std::size_t>(aBox.left)};
      if (laid) {
        MaskedXorBox(*img.bitmap, mBox, *img.dc, pmb, mOff, *pic.bitmap, cOff,
                     anded ? &into : nullptr);
      } else if (anded) {
        kernels::MonoRop(kernels::Rop::kAnd,
                         {into.d, ab.stride, pmb.Row(static_cast<int>(aBox.top + aOff.y)),
                          pmb.stride, static_cast<std::size_t>(aBox.bottom - aBox.top)},
                         into.dx, pmb.stride, static_cast<std::size_t>(aBox.left + aOff.x),
                         static_cast<std::size_t>(aBox.right - aBox.left));
      }
      return anded && laid ? TRUE : FALSE;
    }
  }
  const bool anded =
      !mask || (cm.dc != nullptr && Blit(cm, x, y, width, height, pm, 0, 0, kernels::Rop::kAnd));
  const bool laid = img.dc != nullptr && MaskedXor(img, x, y, width, height, pm, 0, 0, pic, 0, 0);
  return anded && laid ? TRUE : FALSE;
}
