#include "tests/lzw/lzw_test_support.h"

#include <algorithm>
#include <iomanip>

#include "tests/lzw/lzw_oracle.h"

namespace lzw_test {

CodeWriter::CodeWriter(int codeSize) : codeSize_(codeSize), clear_(1 << codeSize) {
  ResetSchedule();
}

void CodeWriter::ResetSchedule() {
  width_ = codeSize_ + 1;
  next_ = clear_ + 2;
  limit_ = 2 * clear_;
}

CodeWriter& CodeWriter::Bits(std::uint32_t value, int width) {
  for (int k = 0; k < width; ++k) bits_.push_back(((value >> k) & 1) != 0);
  return *this;
}

CodeWriter& CodeWriter::Clear() {
  Bits(static_cast<std::uint32_t>(clear_), width_);
  ResetSchedule();
  return *this;
}

CodeWriter& CodeWriter::Raw(int code) {
  return Bits(static_cast<std::uint32_t>(code), width_);
}

CodeWriter& CodeWriter::Code(int code) {
  Bits(static_cast<std::uint32_t>(code), width_);
  if (next_ < 4096) {
    ++next_;
    if (next_ >= limit_ && limit_ < 4096) {
      limit_ *= 2;
      ++width_;
    }
  }
  return *this;
}

CodeWriter& CodeWriter::End() {
  return Bits(static_cast<std::uint32_t>(clear_ + 1), width_);
}

std::vector<std::uint8_t> CodeWriter::Bytes() const {
  std::vector<std::uint8_t> out((bits_.size() + 7) / 8);
  for (std::size_t n = 0; n < bits_.size(); ++n) {
    if (bits_[n]) out[n / 8] |= static_cast<std::uint8_t>(1 << (n % 8));
  }
  return out;
}

std::vector<std::uint8_t> ImageData(int codeSize, std::span<const std::uint8_t> data,
                                    std::vector<int> blockSizes, bool terminator) {
  std::vector<std::uint8_t> out{static_cast<std::uint8_t>(codeSize)};
  std::size_t at = 0;
  for (std::size_t k = 0; at < data.size(); ++k) {
    const auto n = std::min<std::size_t>(
        static_cast<std::size_t>(blockSizes[k % blockSizes.size()]), data.size() - at);
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
               data.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  }
  if (terminator) out.push_back(0);
  return out;
}

std::ostream& operator<<(std::ostream& os, const Result& r) {
  os << "{status " << r.status << ", consumed " << r.consumed << ", indices";
  const std::size_t shown = std::min<std::size_t>(r.indices.size(), 64);
  for (std::size_t i = 0; i < shown; ++i) os << ' ' << int{r.indices[i]};
  if (shown < r.indices.size()) os << " ...(" << r.indices.size() << ")";
  os << ", mask" << std::hex;
  for (std::size_t i = 0; i < std::min<std::size_t>(r.mask.size(), 32); ++i) {
    os << ' ' << int{r.mask[i]};
  }
  return os << std::dec << "}";
}

Result Run(DecodeFn fn, std::span<const std::uint8_t> file, std::size_t offset,
           const gif::DecodeParams& p) {
  const std::vector<std::uint8_t> copy(file.begin(), file.end());
  const int w = std::max(p.width, 0);
  const int h = std::max(p.height, 0);
  Result r;
  r.indices.assign(static_cast<std::size_t>(Stride8(w)) * static_cast<std::size_t>(h), 0);
  if (p.transparent) {
    r.mask.assign(static_cast<std::size_t>(MaskStride(w)) * static_cast<std::size_t>(h), 0);
  }
  const std::uint8_t* start = copy.data() + offset;
  const std::uint8_t* pos = start;
  r.status = fn(pos, copy.data() + copy.size(), p, r.indices, Stride8(w), r.mask, MaskStride(w));
  r.consumed = pos - start;
  return r;
}

Result RunFast(std::span<const std::uint8_t> file, std::size_t offset, const gif::DecodeParams& p) {
  return Run(&gif::Decompress, file, offset, p);
}

Result RunOracle(std::span<const std::uint8_t> file, std::size_t offset,
                 const gif::DecodeParams& p) {
  return Run(&lzw_oracle::Decompress, file, offset, p);
}

}  // namespace lzw_test
