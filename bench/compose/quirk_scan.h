// Which of the control's deliberate reading differences (docs/reading-quirks.md)
// a file meets, found by a walk of its blocks as the GIF standard reads them.
// Where one applies, the control's frames may differ from another decoder's
// by design, so the benchmark times that file without comparing hashes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace compose_bench {

std::vector<std::string> QuirksMet(std::span<const std::uint8_t> file);

// The file cut after its `frames`th image (a trailer put after it); the file
// itself when it holds no more.
std::vector<std::uint8_t> FirstFrames(std::span<const std::uint8_t> file, int frames);

}  // namespace compose_bench
