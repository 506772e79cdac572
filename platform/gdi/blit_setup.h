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
