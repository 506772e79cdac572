// The GIF writer's working state: one record per written stream, shared by
// palette extraction and the LZW encoder. About 200 KB of fixed tables, so
// it belongs on the heap (std::make_unique), not on the stack.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gif/gif_format.h"
#include "gif/lzw_encoder_state.h"
#include "gif/palette_color_hash.h"

namespace gif {

// Per-frame fields, numbered by frame from 1 as the writer counts them. A
// number outside 1..256 throws std::out_of_range.
template <typename T>
class TByFrame {
 public:
  T& operator[](int frame) { return Items.at(static_cast<std::size_t>(frame - 1)); }
  const T& operator[](int frame) const { return Items.at(static_cast<std::size_t>(frame - 1)); }
  void Fill(const T& value) { Items.fill(value); }

 private:
  std::array<T, kMaxFrames> Items{};
};

struct TGIFEncodeState {
  TGIFEncodeState() { TransIndex.Fill(255); }

  int CurFrame = 0;  // 1-based number of the frame being read or encoded
  // One palette index per pixel, in the order the image data stores them.
  TByFrame<std::vector<std::uint8_t>> IndexBufs;
  TByFrame<std::size_t> IndexSizes;
  // Index of each frame's transparent colour. TransFound tells whether the
  // colour occurs at all, so that index 255 stays a valid transparent index.
  TByFrame<std::uint8_t> TransIndex;
  TByFrame<bool> TransFound;

  int ColorCount = 0;  // entries of Palette in use; 257 after an overflow
  std::array<TPaletteEntry, 256> Palette{};

  TColorLookup ColorLookup;  // palette extraction's colour to index
  TLZWEncoderState Lzw;      // the encoder's string table and output buffers
};

}  // namespace gif
