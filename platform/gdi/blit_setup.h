// Internal: what BitBlt, PatBlt and StretchBlt resolve before drawing.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/blit_rows.h"
#include "platform/gdi/clip.h"
#include "platform/gdi/objects.h"

namespace gdi::detail {

// The destination of a blit: a DC with pixels. Null members when the handle
// is invalid or the DC has none (the screen DC).
struct Target {
  Dc* dc = nullptr;
  Bitmap* bitmap = nullptr;
};
Target ResolveTarget(HDC handle);

// What a blit reads: a bitmap, through the origin and background colour of
// the DC it is read through (a fresh DC's for a bitmap read on its own).
// Null bitmap: the handle was invalid.
struct Source {
  const Bitmap* bitmap = nullptr;
  POINT origin{};
  COLORREF bkColor = 0x00FFFFFF;
};
Source ResolveSource(HDC handle);
// A bitmap as a fresh memory DC holding it reads it; 0 reads as the 1 x 1
// monochrome bitmap such a DC starts with.
Source BitmapSource(HBITMAP handle);

// PatBlt, BitBlt and MaskedXorBlt past their handles: what each does and
// returns once its destination (valid: dc set) and sources are found.
bool Fill(const Target& target, int x, int y, int width, int height, kernels::Rop op);
bool Blit(const Target& target, int x, int y, int width, int height, const Source& source, int sx,
          int sy, kernels::Rop op);
bool MaskedXor(const Target& target, int x, int y, int width, int height, const Source& mask,
               int mx, int my, const Source& colour, int cx, int cy);

// The box in device coordinates of a blit at (x, y), width x height, into
// target, cut by its bitmap and clip.
inline Box DestinationBox(const Target& target, int x, int y, int width, int height) {
  const std::int64_t left = std::int64_t{x} + target.dc->origin.x;
  const std::int64_t top = std::int64_t{y} + target.dc->origin.y;
  return Intersect({left, top, left + width, top + height}, DeviceClip(*target.dc));
}
// The offset from a destination pixel to its source pixel, for a blit at
// (x, y) in target from (sx, sy) in source.
struct Offset {
  std::int64_t x = 0, y = 0;
};
inline Offset SourceOffset(const Target& target, int x, int y, const Source& source, int sx,
                           int sy) {
  return {std::int64_t{sx} + source.origin.x - (std::int64_t{x} + target.dc->origin.x),
          std::int64_t{sy} + source.origin.y - (std::int64_t{y} + target.dc->origin.y)};
}
// A destination box cut to the pixels whose source pixels lie in the bitmap.
inline Box CutToSource(const Box& box, const Bitmap& source, const Offset& off) {
  return Intersect(box, {-off.x, -off.y, source.width - off.x, source.height - off.y});
}

// Whole rows [top, bottom) of a bitmap copied aside, when source and
// destination are the same pixels (a blit within one bitmap).
class RowsCopy {
 public:
  RowsCopy(const Bitmap& bitmap, std::int64_t top, std::int64_t bottom);
  const std::uint8_t* Row(std::int64_t y) const {
    return bytes_.data() + static_cast<std::size_t>(y - top_) * stride_;
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::int64_t top_;
  std::size_t stride_;
};

// Fills a device box (already clipped) of a target with kBlack / kWhite;
// false when an indexed bitmap cannot be made 32-bit first.
bool FillBox(kernels::Rop op, Bitmap& bitmap, Box box);

// The source pixels' table for a RowBlitter (null unless indexed).
inline const std::uint32_t* TableOf(const Bitmap& bitmap) {
  return bitmap.table ? bitmap.table->data() : nullptr;
}

}  // namespace gdi::detail
