// Building LZW streams by hand and running a decoder on exact-size buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <vector>

#include "gif/lzw_decoder.h"

namespace lzw_test {

inline int Stride8(int width) {
  return (width + 3) / 4 * 4;
}
inline int MaskStride(int width) {
  return (width + 31) / 32 * 4;
}

// Packs codes least significant bit first, with the widths a decoder expects: the first code
// after a clear code (or of the data) adds no table entry, every later one does while the table
// has room.
class CodeWriter {
 public:
  explicit CodeWriter(int codeSize);
  CodeWriter& Clear();
  CodeWriter& Raw(int code);
  CodeWriter& Code(int code);
  CodeWriter& End();
  CodeWriter& Bits(std::uint32_t value, int width);
  int width() const { return width_; }
  int next() const { return next_; }
  std::vector<std::uint8_t> Bytes() const;

 private:
  void ResetSchedule();
  int codeSize_;
  int clear_;
  int width_ = 0;
  int next_ = 0;
  int limit_ = 0;
  std::vector<bool> bits_;
};

// Code size byte, then `data` cut into sub-blocks whose lengths cycle through `blockSizes`, then
// the terminator (unless !terminator).
std::vector<std::uint8_t> ImageData(int codeSize, std::span<const std::uint8_t> data,
                                    std::vector<int> blockSizes = {255}, bool terminator = true);

struct Result {
  int status = 0;
  std::ptrdiff_t consumed = 0;  // how far pos moved
  std::vector<std::uint8_t> indices;
  std::vector<std::uint8_t> mask;
  bool operator==(const Result&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Result& r);

using DecodeFn = int (*)(const std::uint8_t*&, const std::uint8_t*, const gif::DecodeParams&,
                         std::span<std::uint8_t>, int, std::span<std::uint8_t>, int);

// Decodes from `offset` of a private copy of `file` (exact size, so that a read past its end
// shows under the sanitizers) into exact-size, zero-filled buffers.
Result Run(DecodeFn fn, std::span<const std::uint8_t> file, std::size_t offset,
           const gif::DecodeParams& p);

Result RunFast(std::span<const std::uint8_t> file, std::size_t offset, const gif::DecodeParams& p);
Result RunOracle(std::span<const std::uint8_t> file, std::size_t offset,
                 const gif::DecodeParams& p);

}  // namespace lzw_test
