// Small value helpers shared by the reader tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/gdi/memory_budget.h"

namespace reader_test {

// n indices from 1 to 255, never 0, so that an undecoded pixel (index 0)
// shows.
inline std::vector<std::uint8_t> Ramp(int n, int seed = 1) {
  std::vector<std::uint8_t> v;
  for (int i = 0; i < n; ++i) v.push_back(static_cast<std::uint8_t>((seed + i * 37) % 255 + 1));
  return v;
}

inline std::vector<int> Ints(std::span<const std::uint8_t> bytes) {
  return {bytes.begin(), bytes.end()};
}

// Lowers (or raises) the live-memory bound for one test.
class MemoryLimit {
 public:
  explicit MemoryLimit(std::size_t limit) : previous_(gdi::SetMemoryLimitForTesting(limit)) {}
  ~MemoryLimit() { gdi::SetMemoryLimitForTesting(previous_); }
  MemoryLimit(const MemoryLimit&) = delete;
  MemoryLimit& operator=(const MemoryLimit&) = delete;

 private:
  std::size_t previous_;
};

}  // namespace reader_test
