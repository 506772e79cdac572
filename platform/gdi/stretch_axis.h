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

// The area map of an axis (HALFTONE): with area weights, destination
// pixel D0 + i covers the source interval
//   [S0 + i * sExt / dExt, S0 + (i + 1) * sExt / dExt)
// and each source pixel inside the source bitmap that the interval meets
// weighs by the length it covers, the weights of a destination pixel
// summing to kAreaUnit (its mean over the part of the area inside the
// bitmap). A growing axis so meets one or two source pixels a destination
// pixel (whole blocks when it grows a whole number of times). Without, the
// one pixel S0 + floor(i * sExt / dExt) with the whole weight, as
// COLORONCOLOR. Destination pixels with no weight are left out as above.
inline constexpr std::uint32_t kAreaUnit = 1u << 15;

struct AreaAxis {
  std::optional<AxisKey> key;
  std::int64_t begin = 0;
  std::vector<std::int32_t> first;   // per drawn pixel: its first source pixel
  std::vector<std::uint32_t> count;  // how many source pixels it weighs
  std::vector<std::uint32_t> at;     // where its weights start in `weights`
  // Each drawn pixel's, summing to kAreaUnit; of more than one, an even
  // number (a 0 after an odd count).
  std::vector<std::uint16_t> weights;
  // The same by fours, for sums over planes: per drawn pixel (of more than
  // one source pixel) from quadAt, groups of eight, four weights (0 past its
  // count) twice.
  std::vector<std::uint32_t> quadAt;
  std::vector<std::uint16_t> quads;
  // And as 128-bit lanes of pairs: per pixel from laneAt, groups of eight
  // pairs of weights (each the low and high half of a word), taps 0 and 1
  // four times, then taps 2 and 3 four times (0 past its count).
  std::vector<std::uint32_t> laneAt;
  std::vector<std::uint32_t> lanes;
  // And for the kernels that weigh several destination pixels at once: per
  // drawn pixel `octetTaps` weights from its first source pixel (0 past its
  // count), the most any pixel weighs rounded up to eights; none (0) when
  // that is more than kMostOctetTaps. A whole weight is halved (2^14, which a
  // signed multiply-add takes); the kernels double that pixel's sum.
  std::uint32_t octetTaps = 0;
  bool octetWhole = false;  // some pixel weighs one source pixel
  std::vector<std::uint16_t> octets;
  std::size_t Size() const { return first.size(); }
};
inline constexpr std::uint32_t kMostOctetTaps = 16;
// key.spans: area weights (a stretch takes them on both axes when either
// shrinks).
void BuildAreaAxis(AreaAxis& map, const AxisKey& key);

}  // namespace gdi::detail
