// Small helpers shared by the writer codec tests.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "gif/encode_state.h"

namespace writer_codec {

// The state is large; tests keep it on the heap.
std::unique_ptr<gif::TGIFEncodeState> NewState();

// Encodes Indices as frame Frame of State with ColorCount colours.
std::vector<std::uint8_t> Encode(gif::TGIFEncodeState& State, std::span<const std::uint8_t> Indices,
                                 int ColorCount, int Frame = 1);
std::vector<std::uint8_t> Encode(std::span<const std::uint8_t> Indices, int ColorCount);

// The reference encoder's bytes for the same input.
std::vector<std::uint8_t> ReferenceEncode(std::span<const std::uint8_t> Indices, int ColorCount);

// Sizes of the data sub-blocks of image data (after the minimum code size
// byte, up to and without the terminator); empty when the layout is broken.
std::vector<int> SubBlockSizes(std::span<const std::uint8_t> ImageData);

// Random indices below Colors; RunLength > 1 repeats each pick that often on
// average, as in drawn pictures.
std::vector<std::uint8_t> RandomIndices(std::mt19937& Rng, std::size_t Count, int Colors,
                                        int RunLength = 1);

std::string CorpusPath(const std::string& Name);

}  // namespace writer_codec
