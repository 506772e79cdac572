// Reads GIF image data sub-blocks as one least-significant-bit-first bit stream, straight from
// the file in memory: a 64-bit word is topped up eight bytes at a time while the current
// sub-block holds them, byte by byte across length bytes. Nothing is read outside [data, end).
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace gif {

// The bits read but not yet taken, lowest first. Bits at and above `count` may hold the bytes
// that follow; they equal what the next top-up ORs in at the same place.
struct BitBuffer {
  std::uint64_t bits = 0;
  int count = 0;
};

class LzwBitReader {
 public:
  // data: on the first sub-block's length byte.
  LzwBitReader(const std::uint8_t* data, const std::uint8_t* end)
      : p_(data), blockEnd_(data), end_(end) {}

  // Tops the buffer up to at least 56 bits, or to all the data there is. Passed by value so
  // that a caller's copy can live in registers.
  BitBuffer Refill(BitBuffer b) {
    if (blockEnd_ - p_ >= 8) return TopUp8(b, p_);
    return RefillSlow(b);
  }

  // For a caller that keeps the place in registers: the bytes from Position() to BlockEnd()
  // are the current sub-block's, and TopUp8 reads 8 of them at p (which it moves past the bytes
  // it took: the buffer then holds 56 to 63 bits). The caller hands the place back with
  // SetPosition before any other call.
  const std::uint8_t* Position() const { return p_; }
  const std::uint8_t* BlockEnd() const { return blockEnd_; }
  void SetPosition(const std::uint8_t* p) { p_ = p; }
  static BitBuffer TopUp8(BitBuffer b, const std::uint8_t*& p) {
    b.bits |= Load64(p) << b.count;
    p += static_cast<unsigned>(63 - b.count) >> 3;
    b.count |= 56;
    return b;
  }

  // Just past the image data's terminator, or end when the file stops first.
  const std::uint8_t* SkipToTerminator() {
    if (ended_) return p_;
    p_ = blockEnd_;
    while (ReadSubBlock()) p_ = blockEnd_;
    return p_;
  }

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

  BitBuffer RefillSlow(BitBuffer b) {
    while (b.count <= 56) {
      if (p_ == blockEnd_ && !ReadSubBlock()) break;
      b.bits |= std::uint64_t{*p_++} << b.count;
      b.count += 8;
    }
    return b;
  }

  // Steps over the length byte at p_ (== blockEnd_); false at the terminator or the file's end.
  bool ReadSubBlock() {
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

  const std::uint8_t* p_;
  const std::uint8_t* blockEnd_;
  const std::uint8_t* end_;
  bool ended_ = false;
};

}  // namespace gif
