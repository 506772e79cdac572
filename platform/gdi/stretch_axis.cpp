#include "platform/gdi/stretch_axis.h"

#include <algorithm>
#include <array>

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

void BuildAreaAxis(AreaAxis& map, const AxisKey& key) {
  if (map.key == key) return;
  map.key = key;
  const auto [d0, dExt, lo, hi, s0, sExt, sSize, area] = key;
  map.begin = lo;
  map.first.clear();
  map.count.clear();
  map.at.clear();
  map.weights.clear();
  map.quadAt.clear();
  map.quads.clear();
  map.laneAt.clear();
  map.lanes.clear();
  map.octets.clear();
  map.octetTaps = 0;
  map.octetWhole = false;
  for (std::int64_t c = lo; c < hi; ++c) {
    const std::int64_t i = c - d0;
    std::int64_t a = 0, b = 0, total = 0;
    if (area) {
      // In units of 1 / dExt source pixels: the interval [i * sExt, (i + 1)
      // * sExt), source pixel k covering [k * dExt, (k + 1) * dExt).
      const std::int64_t from = i * sExt, to = from + sExt;
      a = std::max<std::int64_t>(s0 + from / dExt, 0);
      b = std::min<std::int64_t>(s0 + (to + dExt - 1) / dExt, sSize);
      for (std::int64_t j = a; j < b; ++j) {
        const std::int64_t k = j - s0;
        total += std::min(to, (k + 1) * dExt) - std::max(from, k * dExt);
      }
    } else {
      a = s0 + i * sExt / dExt;
      b = a + 1;
      if (a >= 0 && a < sSize) total = 1;
    }
    if (total <= 0) {
      // Spans move monotonically: empty ones lie only before or after the
      // drawn pixels.
      if (map.first.empty()) {
        map.begin = c + 1;
        continue;
      }
      break;
    }
    map.first.push_back(static_cast<std::int32_t>(a));
    map.count.push_back(static_cast<std::uint32_t>(b - a));
    map.at.push_back(static_cast<std::uint32_t>(map.weights.size()));
    if (!area) {
      map.weights.push_back(static_cast<std::uint16_t>(kAreaUnit));
      continue;
    }
    // The pixels between the first and the last are covered whole and weigh
    // alike (the kernels sum them before weighing them once), rounded down;
    // the first is rounded and the last takes the rest, so that the weights
    // add up to kAreaUnit exactly.
    const std::int64_t from = i * sExt, to = from + sExt;
    const auto cover = [&, s0 = s0, dExt = dExt](std::int64_t j) {
      const std::int64_t k = j - s0;
      return std::min(to, (k + 1) * dExt) - std::max(from, k * dExt);
    };
    const std::int64_t first = (cover(a) * kAreaUnit + total / 2) / total;
    map.weights.push_back(static_cast<std::uint16_t>(first));
    if (b - a >= 2) {
      const std::int64_t alike = dExt * kAreaUnit / total;
      for (std::int64_t j = a + 1; j + 1 < b; ++j)
        map.weights.push_back(static_cast<std::uint16_t>(alike));
      map.weights.push_back(static_cast<std::uint16_t>(kAreaUnit - first - (b - a - 2) * alike));
    }
    // One pixel with all the weight (the others' slivers rounded away): the
    // kernels take a whole weight only alone.
    const auto whole = std::find(map.weights.begin() + map.at.back(), map.weights.end(),
                                 static_cast<std::uint16_t>(kAreaUnit));
    if (whole != map.weights.end()) {
      map.first.back() += static_cast<std::int32_t>(whole - (map.weights.begin() + map.at.back()));
      map.count.back() = 1;
      map.weights.resize(map.at.back());
      map.weights.push_back(static_cast<std::uint16_t>(kAreaUnit));
    } else if (map.count.back() % 2 != 0) {
      map.weights.push_back(0);  // the kernels take weights in pairs
    }
  }
  for (std::size_t k = 0; k < map.Size(); ++k) {
    map.quadAt.push_back(static_cast<std::uint32_t>(map.quads.size()));
    map.laneAt.push_back(static_cast<std::uint32_t>(map.lanes.size()));
    const std::uint32_t n = map.count[k];
    if (n == 1) continue;
    for (std::uint32_t q = 0; q < n; q += 4) {
      std::array<std::uint16_t, 4> four{};
      for (std::uint32_t j = q; j < std::min(n, q + 4); ++j)
        four[j - q] = map.weights[map.at[k] + j];
      map.quads.insert(map.quads.end(), four.begin(), four.end());
      map.quads.insert(map.quads.end(), four.begin(), four.end());
      const std::uint32_t low = four[0] | std::uint32_t{four[1]} << 16;
      const std::uint32_t high = four[2] | std::uint32_t{four[3]} << 16;
      map.lanes.insert(map.lanes.end(), {low, low, low, low, high, high, high, high});
    }
  }
  const std::uint32_t most =
      map.count.empty() ? 0 : *std::max_element(map.count.begin(), map.count.end());
  if (most == 0 || most > kMostOctetTaps) return;
  map.octetTaps = (most + 7) / 8 * 8;
  map.octets.assign(map.Size() * map.octetTaps, 0);
  for (std::size_t k = 0; k < map.Size(); ++k) {
    const auto to = map.octets.begin() + static_cast<std::ptrdiff_t>(k * map.octetTaps);
    if (map.count[k] == 1) {
      *to = static_cast<std::uint16_t>(kAreaUnit / 2);
      map.octetWhole = true;
    } else {
      std::copy_n(map.weights.begin() + map.at[k], map.count[k], to);
    }
  }
}

}  // namespace gdi::detail
