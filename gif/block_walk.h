// The blocks of a GIF stream, walked once from the header to where reading
// stops: the screen with its global colour table, the loop count, and one
// record per image. Pure (no platform types), so that the fuzzers and the
// tests walk a file without the control.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "gif/lzw_decoder.h"

namespace gif {

// The pending control bytes: the six after the label of the last graphic
// control extension before an image, or zeros.
using TControlBytes = std::array<std::uint8_t, 6>;

struct TScreen {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  // The global table has 2^colorBits entries; 0 when there is none.
  int colorBits = 0;
  // Its bytes, as far as the data holds them.
  std::span<const std::uint8_t> globalTable;
};

struct TImageRecord {
  // The descriptor.
  std::uint16_t left = 0;
  std::uint16_t top = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  bool interlaced = false;
  // The local table has 2^colorBits entries; 0 when there is none.
  int colorBits = 0;
  std::span<const std::uint8_t> localTable;
  // The pending control bytes and what is read from them.
  TControlBytes control{};
  std::uint8_t disposal = 0;
  std::int32_t delay = 0;  // milliseconds, at least 1
  bool transparent = false;
  std::uint8_t transparentIndex = 0;
  // From the LZW minimum code size byte to just past the data's
  // terminator, or to the end of the file when it stops first.
  std::span<const std::uint8_t> data;

  DecodeParams Params() const { return {width, height, interlaced, transparent, transparentIndex}; }
};

// What a walk hands over, in the file's order.
class TWalkSink {
 public:
  virtual void Screen(const TScreen&) {}
  virtual void LoopCount(std::uint16_t) {}
  virtual void Image(const TImageRecord&) {}

 protected:
  ~TWalkSink() = default;
};

// Walks `file`; false, having handed over nothing, when it is no GIF. Every
// read stays inside `file`; data that stops inside a block ends the walk.
bool WalkStream(std::span<const std::uint8_t> file, TWalkSink& sink);

// The image whose separator is at the start of `at`, with `control` as its
// pending control bytes; nothing when its descriptor or local table is cut.
std::optional<TImageRecord> ReadImage(std::span<const std::uint8_t> at,
                                      const TControlBytes& control);

// The records of every image the walk finds.
std::vector<TImageRecord> ImagesOf(std::span<const std::uint8_t> file);

}  // namespace gif
