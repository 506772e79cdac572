// The live-memory bound of the 32-bit platform the system was written for:
// buffers and bitmaps together may not take the process past 2 GiB. An
// allocation that would is refused up front, before any memory is touched.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gdi {

inline constexpr std::size_t kLiveMemoryLimit = std::size_t{2} << 30;

// Reserves `bytes` against the bound; false (nothing reserved) when the live
// total would pass the limit.
bool ReserveMemory(std::size_t bytes);
void ReleaseMemory(std::size_t bytes);
std::size_t LiveMemory();

// Tests may lower the bound; returns the previous one.
std::size_t SetMemoryLimitForTesting(std::size_t limit);

}  // namespace gdi
