// A small GIF block walker for the tests: where each frame's image data starts and what its
// descriptor and graphic control extension say. Stops quietly at anything cut or unknown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "gif/lzw_decoder.h"

namespace lzw_test {

struct GifFrame {
  std::size_t dataOffset;  // the LZW minimum code size byte
  gif::DecodeParams params;
};

std::vector<GifFrame> FindFrames(std::span<const std::uint8_t> file);

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path);

// Every .gif below the corpus folder, sorted.
std::vector<std::filesystem::path> CorpusFiles();
std::filesystem::path CorpusFile(const char* name);

}  // namespace lzw_test
