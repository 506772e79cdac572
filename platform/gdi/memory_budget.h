// The live-memory bound of the 32-bit platform the system was written for:
// buffers and bitmaps together may not take the process past 2 GiB. An
// allocation that would is refused up front, before any memory is touched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace gdi {

inline constexpr std::size_t kLiveMemoryLimit = std::size_t{2} << 30;

// Reserves `bytes` against the bound; false (nothing reserved) when the live
// total would pass the limit.
bool ReserveMemory(std::size_t bytes);
void ReleaseMemory(std::size_t bytes);
std::size_t LiveMemory();

// Tests may lower the bound; returns the previous one.
std::size_t SetMemoryLimitForTesting(std::size_t limit);

// Bytes held against the bound while it lives, for memory counted before it
// is made (a frame's bitmaps still to come, a codec's buffer). Empty when
// made; it moves, never copies.
class TReservation {
 public:
  TReservation() = default;
  ~TReservation() { Release(); }
  TReservation(TReservation&& other) noexcept : bytes_(std::exchange(other.bytes_, 0)) {}
  TReservation& operator=(TReservation&& other) noexcept {
    if (this != &other) {
      Release();
      bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
  }

  // Holds `bytes` in place of what it held, which goes first; false, and
  // holding nothing, when the bound refuses them.
  [[nodiscard]] bool Reserve(std::uint64_t bytes) {
    Release();
    if (bytes == 0) return true;
    if (bytes > kLiveMemoryLimit || !ReserveMemory(static_cast<std::size_t>(bytes))) return false;
    bytes_ = static_cast<std::size_t>(bytes);
    return true;
  }
  void Release() {
    if (bytes_ != 0) ReleaseMemory(bytes_);
    bytes_ = 0;
  }
  std::size_t Bytes() const { return bytes_; }

 private:
  std::size_t bytes_ = 0;
};

}  // namespace gdi
