/*
 * Locates the GIF corpus under the folder the build passes in as VANTOREL_CORPUS, and loads whole
 * files into memory.
 */
#include "tests/support/corpus.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace testing_support {

std::filesystem::path CorpusRoot() {
  return VANTOREL_CORPUS;
}

std::vector<std::filesystem::path> CorpusFiles() {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(CorpusRoot())) {
    if (e.is_regular_file() && e.path().extension() == ".gif") files.push_back(e.path());
  }
  // Directory iteration has no specified order; sorting gives callers the same sequence on each
  // run.
  std::sort(files.begin(), files.end());
  return files;
}

std::filesystem::path CorpusFile(std::string_view name) {
  return CorpusRoot() / "wuffs" / name;
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace testing_support
