// Internal: the mapping of one axis of a StretchBlt, destination pixel to
// source span, built once per call for the drawn destination range.
//
// Per axis, on the unclipped rectangles in device coordinates, destination
// pixel D0 + i (0 <= i < dExt) takes source pixels
//   [S0 + floor(i * sExt / dExt), S0 + floor((i + 1) * sExt / dExt))
// when the axis shrinks (sExt > dExt) and spans are asked for, else the
// single pixel S0 + floor(i * sExt / dExt). Clipping never changes this
// mapping. The spans are then cut to the source bitmap: source pixels
// outside it are not read, and a destination pixel none of whose source
// pixels lies inside is left out of the map (the stretch leaves it as it is).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace gdi::detail {

// The parameters an axis map is built from.
struct AxisKey {
  std::int64_t d0 = 0, dExt = 0, lo = 0, hi = 0, s0 = 0, sExt = 0, sSize = 0;
  bool spans = false;
  friend bool operator==(const AxisKey&, const AxisKey&) = default;
};

struct AxisMap {
  std::optional<AxisKey> key;       // what it was built from
  std::int64_t begin = 0;           // device coordinate of the first drawn pixel
  std::vector<std::int32_t> first;  // per drawn pixel: first source pixel
  std::vector<std::int32_t> last;   // one past the last source pixel
  bool single = true;               // every span is one pixel
  std::size_t Size() const { return first.size(); }
};

// Destination pixels [lo, hi) of the axis that starts at d0 with extent
// dExt, from the source axis starting at s0 with extent sExt in a bitmap of
// sSize; spans when the axis shrinks and `spans` asks for them. Kept as it
// is when built from the same parameters last time.
void BuildAxis(AxisMap& map, const AxisKey& key);

}  // namespace gdi::detail
