// The writer's input: a list of bitmaps with their placement and timing.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "gif/gif_format.h"
#include "platform/vcl/graphics.h"

struct TGIFEncodeFrame {
  vcl::TBitmap* Bitmap = nullptr;  // its Width and Height are the frame's size
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Delay = 0;  // milliseconds
  bool Interlaced = false;
  bool Transparent = false;
  vcl::TColor TransparentColor = 0;  // 0x00BBGGRR
  std::uint8_t Disposal = 0;         // 0..3
  std::string Comment;               // written before the frame when not empty
};
using PGIFEncodeFrame = TGIFEncodeFrame*;

struct TGIFEncodeInfo {
  std::int32_t FrameCount = 0;  // 0..256
  // Frames[k] is frame k + 1, in the order of writing.
  std::array<PGIFEncodeFrame, gif::kMaxFrames> Frames{};
  std::uint16_t LoopCount = 0;
  // One global colour table for all frames; the writer clears it when the
  // frames together have more than 256 colours.
  bool OnePalette = false;
};
