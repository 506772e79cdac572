// The decoder's algorithm written out literally and slowly: one index per NextIndex call
// through the stack, bits taken one at a time. The fast decoder must match it on every input.
#pragma once

#include <cstdint>
#include <span>

#include "gif/lzw_decoder.h"

namespace lzw_oracle {

// Same contract as gif::Decompress.
int Decompress(const std::uint8_t*& pos, const std::uint8_t* end, const gif::DecodeParams& p,
               std::span<std::uint8_t> indices, int stride8, std::span<std::uint8_t> mask,
               int maskStride);

}  // namespace lzw_oracle
