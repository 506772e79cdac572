// The GIF corpus the tests and benchmarks read: where it is and what is in it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace testing_support {

// The corpus folder (tests/data/corpus unless the build names another).
std::filesystem::path CorpusRoot();
// Every .gif below the corpus folder, sorted.
std::vector<std::filesystem::path> CorpusFiles();
// A file of the corpus's wuffs folder.
std::filesystem::path CorpusFile(std::string_view name);

// A whole file's bytes; empty when it cannot be read.
std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path);

}  // namespace testing_support
