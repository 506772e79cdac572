/*
 * Both decoders go through the one Run, so they get the same bytes, equally sized buffers and the
 * same measure of input consumed, and two Results can be compared as a whole. The stream operator
 * lets a failed comparison print both.
 */
#include "tests/lzw/lzw_test_support.h"

#include <algorithm>
#include <iomanip>

#include "tests/support/lzw_oracle.h"

namespace lzw_test {

std::ostream& operator<<(std::ostream& os, const Result& r) {
  os << "{status " << r.status << ", consumed " << r.consumed << ", indices";
  // Long output is cut: 100 indices print as the first 64, then " ...(100)".
  const std::size_t shown = std::min<std::size_t>(r.indices.size(), 64);
  for (std::size_t i = 0; i < shown; ++i) os << ' ' << int{r.indices[i]};
  if (shown < r.indices.size()) os << " ...(" << r.indices.size() << ")";
  os << ", mask" << std::hex;
  for (std::size_t i = 0; i < std::min<std::size_t>(r.mask.size(), 32); ++i) {
    os << ' ' << int{r.mask[i]};
  }
  // std::hex sticks to the stream, so it is undone here for whatever is printed next.
  return os << std::dec << "}";
}

Result Run(DecodeFn fn, std::span<const std::uint8_t> file, std::size_t offset,
           const gif::DecodeParams& p) {
  const std::vector<std::uint8_t> copy(file.begin(), file.end());
  // A negative size cast to size_t would ask for a huge buffer; the decoder still receives p
  // unclamped.
  const int w = std::max(p.width, 0);
  const int h = std::max(p.height, 0);
  Result r;
  r.indices.assign(static_cast<std::size_t>(Stride8(w)) * static_cast<std::size_t>(h), 0);
  // Without transparency the mask stays empty, though its stride is passed all the same.
  if (p.transparent) {
    r.mask.assign(static_cast<std::size_t>(MaskStride(w)) * static_cast<std::size_t>(h), 0);
  }
  const std::uint8_t* start = copy.data() + offset;
  // The decoder moves pos by reference; start stays behind to measure from.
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
