#include "tests/support/lzw_oracle.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#include "gif/gif_format.h"

namespace lzw_oracle {
namespace {

using gif::kPowersOfTwo;
constexpr int kTableSize = 4096;

// Bounds-checked access, so that a slip in the reference shows as a test failure.
template <typename C>
auto& At(C& c, std::size_t i) {
  if (i >= c.size()) throw std::out_of_range("oracle: buffer index out of range");
  return c[i];
}

class Oracle {
 public:
  Oracle(const std::uint8_t*& pos, const std::uint8_t* end) : pos_(pos), end_(end) {}

  int Decompress(const gif::DecodeParams& p, std::span<std::uint8_t> indices, int stride8,
                 std::span<std::uint8_t> mask, int maskStride);

 private:
  bool ReadSubBlock(std::uint8_t* dest);
  int ReadCode();
  int NextIndex();
  bool Push(int value);
  int StackOverflow();
  void ResetTables();

  const std::uint8_t*& pos_;
  const std::uint8_t* end_;

  int initialCodeSize_ = 0;
  int codeWidth_ = 0;
  int clearCode_ = 0;
  int endCode_ = 0;
  int nextCode_ = 0;
  int codeLimit_ = 0;
  int firstIndex_ = 0;
  int previousCode_ = 0;
  std::array<std::uint16_t, kTableSize> prefix_{};
  std::array<std::uint16_t, kTableSize> suffix_{};
  std::array<std::int32_t, kTableSize> stack_{};
  int stackCount_ = 0;
  // Two carried bytes, one sub-block and a spare byte.
  std::array<std::uint8_t, 258> b_{};
  int byteCount_ = 0;
  int bitPosition_ = 0;
  int bitLimit_ = 0;
  bool dataEnded_ = false;
  std::uint8_t blockLength_ = 0;
  bool zeroBlockSeen_ = false;
};

// The end of the file counts as a zero-length sub-block; a sub-block cut by it yields the bytes
// that are there.
bool Oracle::ReadSubBlock(std::uint8_t* dest) {
  if (pos_ >= end_) {
    blockLength_ = 0;
    zeroBlockSeen_ = true;
    return false;
  }
  const int n = *pos_++;
  const int avail = static_cast<int>(std::min<std::ptrdiff_t>(n, end_ - pos_));
  blockLength_ = static_cast<std::uint8_t>(avail);
  if (avail == 0) {
    zeroBlockSeen_ = true;
    return false;
  }
  zeroBlockSeen_ = false;
  std::memcpy(dest, pos_, static_cast<std::size_t>(avail));
  pos_ += avail;
  return true;
}

// Sub-blocks form one bit stream: refill until the whole code is in B, and hand out a code only
// when all its bits are data.
int Oracle::ReadCode() {
  while (bitPosition_ + codeWidth_ > bitLimit_) {
    if (dataEnded_) return -1;
    // Fewer than codeWidth (at most 12) bits are unread, so at most two bytes carry over.
    const int firstUnread = bitPosition_ / 8;
    const int carried = byteCount_ - firstUnread;
    if (carried < 0 || carried > 2) throw std::logic_error("oracle: carry of more than two bytes");
    for (int i = 0; i < carried; ++i) b_[i] = b_[firstUnread + i];
    bitPosition_ -= firstUnread * 8;
    dataEnded_ = !ReadSubBlock(b_.data() + carried);
    byteCount_ = carried + (dataEnded_ ? 0 : blockLength_);
    bitLimit_ = byteCount_ * 8;
  }
  int code = 0;
  for (int k = 0; k < codeWidth_; ++k) {
    const int n = bitPosition_ + k;
    code |= ((b_[n / 8] >> (n % 8)) & 1) << k;
  }
  bitPosition_ += codeWidth_;
  return code;
}

bool Oracle::Push(int value) {
  if (stackCount_ == kTableSize) return false;
  stack_[stackCount_++] = value;
  return true;
}

// A chain that loops or outgrows the stack ends the frame's data.
int Oracle::StackOverflow() {
  stackCount_ = 0;
  dataEnded_ = true;
  bitLimit_ = bitPosition_;
  if (!zeroBlockSeen_) {
    while (ReadSubBlock(b_.data() + 2)) {
    }
  }
  return -1;
}

void Oracle::ResetTables() {
  prefix_.fill(0);
  suffix_.fill(0);
  for (int i = 0; i < clearCode_; ++i) suffix_[i] = static_cast<std::uint16_t>(i);
  stackCount_ = 0;
}

int Oracle::NextIndex() {
  if (stackCount_ > 0) return stack_[--stackCount_];
  int code = ReadCode();
  if (code < 0) return code;
  if (code == clearCode_) {
    ResetTables();
    codeWidth_ = initialCodeSize_ + 1;
    codeLimit_ = 2 * clearCode_;
    nextCode_ = clearCode_ + 2;
    // A clear code right after a clear code is skipped, like leading ones.
    do {
      firstIndex_ = ReadCode();
    } while (firstIndex_ == clearCode_);
    previousCode_ = firstIndex_;
    return firstIndex_;
  }
  if (code == endCode_) {
    if (!zeroBlockSeen_) {
      while (ReadSubBlock(b_.data() + 2)) {
      }
    }
    return -2;
  }
  const int inCode = code;
  if (code >= nextCode_) {
    if (!Push(firstIndex_)) return StackOverflow();
    code = previousCode_;
  }
  while (code >= clearCode_) {
    if (!Push(At(suffix_, code))) return StackOverflow();
    code = At(prefix_, code);
  }
  firstIndex_ = At(suffix_, code);
  if (!Push(firstIndex_)) return StackOverflow();
  if (nextCode_ < kTableSize) {
    suffix_[nextCode_] = static_cast<std::uint16_t>(firstIndex_);
    prefix_[nextCode_] = static_cast<std::uint16_t>(previousCode_);
    ++nextCode_;
    if (nextCode_ >= codeLimit_ && codeLimit_ < kTableSize) {
      codeLimit_ *= 2;
      ++codeWidth_;
    }
  }
  previousCode_ = inCode;
  return stack_[--stackCount_];
}

int Oracle::Decompress(const gif::DecodeParams& p, std::span<std::uint8_t> indices, int stride8,
                       std::span<std::uint8_t> mask, int maskStride) {
  if (pos_ >= end_) {
    pos_ = end_;
    return -1;
  }
  initialCodeSize_ = *pos_++;
  // Codes above 12 bits do not fit the tables, and a frame without pixels has nothing to
  // decode: either way the frame stays blank and its sub-blocks are passed.
  if (initialCodeSize_ > 11 || p.width <= 0 || p.height <= 0) {
    while (ReadSubBlock(b_.data())) {
    }
    return -1;
  }
  codeWidth_ = initialCodeSize_ + 1;
  clearCode_ = kPowersOfTwo[initialCodeSize_];
  endCode_ = clearCode_ + 1;
  nextCode_ = clearCode_ + 2;
  codeLimit_ = 2 * clearCode_;
  ResetTables();
  bitPosition_ = 0;
  dataEnded_ = !ReadSubBlock(b_.data());
  byteCount_ = dataEnded_ ? 0 : blockLength_;
  bitLimit_ = 8 * byteCount_;

  int column = 0;
  int row = 0;
  int pass = 1;
  int maskBit = 7;
  std::size_t out = 0;
  std::size_t maskPlace = 0;

  int value;
  do {
    value = ReadCode();
  } while (value == clearCode_);
  firstIndex_ = value;
  previousCode_ = value;

  while (value >= 0) {
    At(indices, out) = static_cast<std::uint8_t>(value & 0xFF);
    ++column;
    ++out;
    if (p.transparent) {
      if (value == p.transparentIndex) {
        At(mask, maskPlace) |= static_cast<std::uint8_t>(kPowersOfTwo[maskBit] & 0xFF);
      }
      if (--maskBit < 0) {
        maskBit = 7;
        ++maskPlace;
      }
    }
    if (column == p.width) {
      column = 0;
      maskBit = 7;
      if (!p.interlaced) {
        ++row;
      } else {
        row += pass <= 2 ? 8 : pass == 3 ? 4 : 2;
        while (row >= p.height) {
          if (++pass > 4) break;
          row = pass == 2 ? 4 : pass == 3 ? 2 : 1;
        }
        if (pass > 4) break;
      }
      if (row >= p.height) break;
      out = static_cast<std::size_t>(row) * static_cast<std::size_t>(stride8);
      maskPlace = static_cast<std::size_t>(row) * static_cast<std::size_t>(maskStride);
    }
    value = NextIndex();
  }
  // The pixels are complete: decode and drop the rest, up to the end code or the data's end.
  while (value >= 0) value = NextIndex();
  return value;
}

}  // namespace

int Decompress(const std::uint8_t*& pos, const std::uint8_t* end, const gif::DecodeParams& p,
               std::span<std::uint8_t> indices, int stride8, std::span<std::uint8_t> mask,
               int maskStride) {
  Oracle oracle(pos, end);
  return oracle.Decompress(p, indices, stride8, mask, maskStride);
}

}  // namespace lzw_oracle
