// Working buffers counted against the platform's live-memory bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace vcl {

// A zero-filled byte buffer, reserved against the 2 GiB bound before it is
// allocated; raises EOutOfMemory when the bound (or the system) refuses it.
class TBuffer {
 public:
  TBuffer() = default;
  explicit TBuffer(std::size_t size);
  ~TBuffer();
  TBuffer(TBuffer&& other) noexcept;
  TBuffer& operator=(TBuffer&& other) noexcept;
  TBuffer(const TBuffer&) = delete;
  TBuffer& operator=(const TBuffer&) = delete;

  std::uint8_t* data() { return data_; }
  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::span<std::uint8_t> span() { return {data_, size_}; }
  std::span<const std::uint8_t> span() const { return {data_, size_}; }
  // Gives the block up with its reservation, leaving the buffer empty: the
  // caller frees it (gdi::FreeBlock and gdi::ReleaseMemory of the size it
  // had).
  std::uint8_t* Release();

 private:
  void Free();
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace vcl
