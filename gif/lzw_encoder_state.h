// The LZW encoder's own working state, kept in the writer's state so that
// its tables are allocated once per stream, not once per frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace gif {

inline constexpr int kMaxLZWCodes = 4096;
inline constexpr int kMaxCodeWidth = 12;
// Raw code bytes gathered before they are cut into 255-byte sub-blocks.
inline constexpr std::size_t kSubBlocksPerChunk = 64;
inline constexpr std::size_t kRawChunk = 255 * kSubBlocksPerChunk;

struct TLZWEncoderState {
  int CodeWidth = 0;  // width of the next code, 3..12
  int InitWidth = 0;  // width at the start and after each clear
  int FreeCode = 0;   // code the next new string receives
  int ClearCode = 0;
  int EndCode = 0;

  // String table: Strings[prefix << SuffixBits | suffix] holds a code, which
  // is the string's only if StringKeys[code] points back at the same slot and
  // the code is below FreeCode. A reset thus costs nothing, and stale entries
  // of earlier generations or frames are never taken for live ones.
  std::vector<std::uint16_t> Strings;
  std::array<std::uint32_t, kMaxLZWCodes> StringKeys{};
  int SuffixBits = 0;

  // Raw code bytes (with room for one 64-bit store past the chunk), and the
  // same bytes cut into sub-blocks, with the minimum code size byte in front
  // and the terminator after the last block.
  std::array<std::uint8_t, kRawChunk + 16> Raw{};
  std::array<std::uint8_t, 1 + kSubBlocksPerChunk * 256 + 1> Blocks{};
};

}  // namespace gif
