// Reads GIF image data sub-blocks as one least-significant-bit-first bit stream, straight from
// the file in memory: a 64-bit word is topped up eight bytes at a time while the current
// sub-block holds them, byte by byte across length bytes. Nothing is read outside [pos, end).
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace gif {

class LzwBitReader {
 public:
  // data: on the first sub-block's length byte.
  LzwBitReader(const std::uint8_t* data, const std::uint8_t* end)
      : p_(data), blockEnd_(data), end_(end) {}

  // True when at least `width` bits (at most 56) are buffered, reading on if needed.
  bool Need(int width) {
    if (count_ >= width) return true;
    Refill();
    return count_ >= width;
  }

  // The next `width` bits; Need(width) must have been true.
  std::uint32_t Take(int width) {
    const auto code = static_cast<std::uint32_t>(bits_ & ((std::uint64_t{1} << width) - 1));
    bits_ >>= width;
    count_ -= width;
    return code;
  }

  // Tops the buffer up to at least 56 bits, or to all the data there is.
  void Refill() {
    if (blockEnd_ - p_ >= 8) {
      // Bits above count_ may hold the bytes that follow; they are the same bytes the next top-up
      // ORs in at the same place, since they all lie inside this sub-block.
      bits_ |= Load64(p_) << count_;
      const int n = (63 - count_) >> 3;
      p_ += n;
      count_ += n * 8;
      return;
    }
    RefillSlow();
  }

  // Just past the image data's terminator, or end when the file stops first.
  const std::uint8_t* SkipToTerminator() {
    if (ended_) return p_;
    p_ = blockEnd_;
    while (NextBlock()) p_ = blockEnd_;
    return p_;
  }

  std::uint64_t bits() const { return bits_; }
  int count() const { return count_; }

 private:
  static std::uint64_t Load64(const std::uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
      std::uint64_t w;
      std::memcpy(&w, p, sizeof w);
      return w;
    } else {
      std::uint64_t w = 0;
      for (int i = 7; i >= 0; --i) w = (w << 8) | p[i];
      return w;
    }
  }

  void RefillSlow() {
    while (count_ <= 56) {
      if (p_ == blockEnd_ && !NextBlock()) return;
      bits_ |= std::uint64_t{*p_++} << count_;
      count_ += 8;
    }
  }

  // Steps over the length byte at p_ (== blockEnd_); false at the terminator or the file's end.
  bool NextBlock() {
    if (ended_) return false;
    if (p_ >= end_) {
      p_ = end_;
      ended_ = true;
      return false;
    }
    const int n = *p_++;
    blockEnd_ = p_ + std::min<std::ptrdiff_t>(n, end_ - p_);
    if (blockEnd_ == p_) {
      // The terminator, or a length byte with no data left after it.
      ended_ = true;
      return false;
    }
    return true;
  }

  std::uint64_t bits_ = 0;
  int count_ = 0;
  const std::uint8_t* p_;
  const std::uint8_t* blockEnd_;
  const std::uint8_t* end_;
  bool ended_ = false;
};

}  // namespace gif
