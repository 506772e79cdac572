// Internal: rectangles in 64-bit device coordinates (no overflow when a
// viewport origin is added to an extreme coordinate) and a DC's visible area.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/gdi/objects.h"

namespace gdi::detail {

struct Box {
  std::int64_t left = 0, top = 0, right = 0, bottom = 0;
  bool Empty() const { return left >= right || top >= bottom; }
};

inline Box Intersect(Box a, Box b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

// The DC's visible area in device coordinates: its bitmap's bounds cut by
// its clip rectangle. Empty for the screen DC, which has no pixels.
inline Box DeviceClip(const Dc& dc) {
  Box box;
  if (const Bitmap* bitmap = FindBitmap(dc.bitmap)) box = {0, 0, bitmap->width, bitmap->height};
  if (dc.clipped) box = Intersect(box, {dc.clip.left, dc.clip.top, dc.clip.right, dc.clip.bottom});
  return box;
}

}  // namespace gdi::detail
