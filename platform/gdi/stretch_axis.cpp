#include "platform/gdi/stretch_axis.h"

namespace gdi::detail {

void BuildAxis(AxisMap& map, const AxisKey& key) {
  if (map.key == key) return;
  map.key = key;
  const auto [d0, dExt, lo, hi, s0, sExt, sSize, combine] = key;
  const bool spans = combine && sExt > dExt;
  map.single = !spans;
  map.begin = lo;
  map.first.clear();
  map.last.clear();
  // q = floor(i * sExt / dExt) stepped by whole and remainder parts: one
  // division per axis instead of two per pixel.
  const std::int64_t i0 = lo - d0;  // >= 0: the drawn range lies inside the rectangle
  const std::int64_t whole = sExt / dExt, part = sExt % dExt;
  std::int64_t q = i0 * sExt / dExt, r = i0 * sExt % dExt;
  for (std::int64_t c = lo; c < hi; ++c) {
    std::int64_t a = s0 + q;
    q += whole;
    r += part;
    if (r >= dExt) {
      r -= dExt;
      ++q;
    }
    std::int64_t b = spans ? s0 + q : a + 1;
    a = a < 0 ? 0 : a;
    b = b > sSize ? sSize : b;
    if (a >= b) {
      // Spans move monotonically: empty ones lie only before or after the
      // drawn pixels.
      if (map.first.empty()) {
        map.begin = c + 1;
        continue;
      }
      break;
    }
    map.first.push_back(static_cast<std::int32_t>(a));
    map.last.push_back(static_cast<std::int32_t>(b));
  }
}

}  // namespace gdi::detail
