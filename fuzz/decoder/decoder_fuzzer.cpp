// The fast decoder against the step-by-step reference on a fuzz-chosen frame:
// any difference in indices, mask, result or end position aborts.
//
// Input: a flags byte, then width and height (16-bit each), the transparent
// index, then the image data. Flags: bit 0 interlaced, bit 1 transparent,
// bits 2-3 both set for frames up to 512 on a side (else up to 32), bit 4
// packs the data into sub-blocks here: a code size byte and a block length
// byte, then the payload cut into blocks of that length (0: lengths taken
// from the payload's own bytes) and a terminator.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "gif/gif_format.h"
#include "gif/lzw_decoder.h"
#include "tests/support/lzw_oracle.h"

namespace {

using DecodeFn = int (*)(const std::uint8_t*&, const std::uint8_t*, const gif::DecodeParams&,
                         std::span<std::uint8_t>, int, std::span<std::uint8_t>, int);

struct Result {
  int status = 0;
  std::ptrdiff_t consumed = 0;
  std::unique_ptr<std::uint8_t[]> indices;
  std::unique_ptr<std::uint8_t[]> mask;
};

// Exact-size heap copies of the data and the buffers, so that a step
// outside any of them shows under AddressSanitizer.
Result Run(DecodeFn decode, const std::vector<std::uint8_t>& data, const gif::DecodeParams& p) {
  const int stride8 = gif::Stride8(p.width);
  const int maskStride = gif::MaskStride(p.width);
  const auto indexBytes = static_cast<std::size_t>(stride8) * static_cast<std::size_t>(p.height);
  const auto maskBytes =
      p.transparent ? static_cast<std::size_t>(maskStride) * static_cast<std::size_t>(p.height) : 0;
  auto file = std::make_unique<std::uint8_t[]>(data.size());
  if (!data.empty()) std::memcpy(file.get(), data.data(), data.size());
  Result r;
  r.indices = std::make_unique<std::uint8_t[]>(indexBytes);
  r.mask = std::make_unique<std::uint8_t[]>(maskBytes);
  const std::uint8_t* pos = file.get();
  r.status = decode(pos, file.get() + data.size(), p, {r.indices.get(), indexBytes}, stride8,
                    {r.mask.get(), maskBytes}, maskStride);
  r.consumed = pos - file.get();
  return r;
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_decoder: fast and reference differ in %s\n", what);
  std::abort();
}

std::vector<std::uint8_t> Packed(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> out;
  if (size < 2) return out;
  out.push_back(data[0] & 15);
  const int length = data[1];
  std::size_t at = 2;
  while (at < size) {
    std::size_t n = length;
    if (n == 0) n = data[at++] % 16 + 1;  // short blocks of varying length
    n = std::min(n, size - at);
    if (n == 0) break;
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), data + at, data + at + n);
    at += n;
  }
  out.push_back(0);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return 0;
  const std::uint8_t flags = data[0];
  const int side = (flags & 0x0C) == 0x0C ? 513 : 33;
  gif::DecodeParams p{};
  p.width = (data[1] | data[2] << 8) % side;
  p.height = (data[3] | data[4] << 8) % side;
  p.interlaced = (flags & 1) != 0;
  p.transparent = (flags & 2) != 0;
  p.transparentIndex = data[5];
  const std::vector<std::uint8_t> image = (flags & 0x10)
                                              ? Packed(data + 6, size - 6)
                                              : std::vector<std::uint8_t>(data + 6, data + size);

  const Result fast = Run(gif::Decompress, image, p);
  const Result reference = Run(lzw_oracle::Decompress, image, p);
  if (fast.status != reference.status) Fail("the result");
  if (fast.consumed != reference.consumed) Fail("the end position");
  const std::size_t rows = static_cast<std::size_t>(p.height);
  const std::size_t indexBytes = static_cast<std::size_t>((p.width + 3) / 4 * 4) * rows;
  const std::size_t maskBytes =
      p.transparent ? static_cast<std::size_t>(gif::MaskStride(p.width)) * rows : 0;
  if (std::memcmp(fast.indices.get(), reference.indices.get(), indexBytes) != 0)
    Fail("the indices");
  if (std::memcmp(fast.mask.get(), reference.mask.get(), maskBytes) != 0) Fail("the mask");
  return 0;
}
