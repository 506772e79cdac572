// The LZW encoder's own working state, kept in the writer's state so that
// its tables are allocated once per stream, not once per frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "gif/lzw_string_table.h"

namespace gif {

inline constexpr int kMaxCodeWidth = 12;
// Raw code bytes gathered before they are cut into 255-byte sub-blocks.
inline constexpr std::size_t kSubBlocksPerChunk = 64;
inline constexpr std::size_t kRawChunk = 255 * kSubBlocksPerChunk;

struct TLZWEncoderState {
  // As the last frame left them.
  int CodeWidth = 0;  // width of the next code, 3..12
  int InitWidth = 0;  // width at the start and after each clear
  int FreeCode = 0;   // code the next new string receives
  int ClearCode = 0;
  int EndCode = 0;

  TLZWStringTable Strings;
  // For each code that is a run of one index, the code of the run one
  // longer, set as that is made. Followed from an index only for fewer steps
  // than its longest run, so entries of an earlier generation or frame are
  // never read and need no clearing.
  std::array<std::uint16_t, kMaxLZWCodes> RunNext{};
  // Codes Strings holds: those of the last frame's last generation. An
  // unfinished frame (a sink that threw) leaves "unknown", a full wipe.
  std::uint32_t LiveFirst = 0;
  std::uint32_t LiveFree = 0;

  // Raw code bytes (with room for one 64-bit store past the chunk), and the
  // same bytes cut into sub-blocks, with the minimum code size byte in front
  // and the terminator after the last block.
  std::array<std::uint8_t, kRawChunk + 16> Raw{};
  std::array<std::uint8_t, 1 + kSubBlocksPerChunk * 256 + 1> Blocks{};
};

}  // namespace gif
