// The tests' one GIF byte builder and LZW code packer: every block written as
// it stands, so a test can make well-formed files and broken ones alike.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;

// Packs LZW codes least significant bit first at the widths a decoder
// expects: the first code after a clear code adds no table entry, every
// later one does while the table has room.
class CodeStream {
 public:
  explicit CodeStream(int codeSize);
  CodeStream& Clear();
  // A code that adds a table entry (any code but the first after a clear).
  CodeStream& Code(int code);
  // The first code after a clear code: no entry.
  CodeStream& Raw(int code);
  CodeStream& End();
  // Bare bits, lowest first (a cut code, say).
  CodeStream& Bits(std::uint32_t value, int width);
  // Indices as codes, with clear codes often enough that the width stays
  // codeSize + 1.
  CodeStream& Literal(std::span<const std::uint8_t> indices);
  int clearCode() const { return clear_; }
  // The width of the next code and the entry it would make.
  int width() const { return width_; }
  int next() const { return next_; }
  Bytes bytes() const;

 private:
  void Put(int code);
  void Reset();
  int codeSize_;
  int clear_;
  int width_ = 0;
  int next_ = 0;
  int limit_ = 0;
  int sinceClear_ = 0;
  std::vector<bool> bits_;
};

// Code size byte, `data` cut into sub-blocks whose lengths cycle through
// `blockSizes`, then the zero terminator (unless !terminator).
Bytes ImageData(int codeSize, std::span<const std::uint8_t> data,
                std::span<const int> blockSizes = {}, bool terminator = true);

// `data` as sub-blocks (lengths cycling through `blockSizes`, 255 when
// empty) and the terminator.
Bytes SubBlocks(std::span<const std::uint8_t> data, std::span<const int> blockSizes = {});

// The usual literal stream of `indices` at `codeSize`, ending with the end
// code, in sub-blocks of 255.
Bytes LiteralData(int codeSize, std::span<const std::uint8_t> indices);

// A distinct, never black colour for each index: rgb(i, 255 - i, 0x80).
std::uint32_t TestColor(int index);

class GifBytes {
 public:
  GifBytes& Header(std::string_view signature = "GIF89a");
  // Logical screen descriptor; `packed` as it stands.
  GifBytes& Screen(int width, int height, int packed = 0);
  // Header, then a screen with a global table of 2^(sizeBits + 1) entries
  // in TestColor.
  GifBytes& Start(int width, int height, int sizeBits = 7);
  // 2^(sizeBits + 1) colour triples in TestColor, from index `first`.
  GifBytes& Table(int sizeBits, int first = 0);
  // `entries` triples: the colours (0xRRGGBB), then zeros.
  GifBytes& Colors(std::span<const std::uint32_t> colors, int entries);
  GifBytes& Control(int disposal, int delayCs, int transparentIndex = -1);
  GifBytes& ControlBytes(std::span<const std::uint8_t> sixBytes);
  GifBytes& Comment(std::string_view text);
  // The looping extension as usual (19 bytes), or with further sub-blocks.
  GifBytes& Netscape(int loops, std::span<const Bytes> furtherSubBlocks = {});
  // Any application extension: block size 11, identifier, code, data.
  GifBytes& Application(std::string_view identifier8, std::string_view code3,
                        std::span<const std::uint8_t> data);
  GifBytes& PlainText(std::span<const std::uint8_t> data);
  // Image descriptor; `packed` as it stands.
  GifBytes& Descriptor(int left, int top, int width, int height, int packed = 0);
  // A whole frame: descriptor (with a local table of 2^(localBits + 1)
  // entries when localBits >= 0), then literal image data at code size 8.
  GifBytes& Frame(int left, int top, int width, int height, std::span<const std::uint8_t> indices,
                  int localBits = -1, bool interlaced = false);
  GifBytes& Raw(std::span<const std::uint8_t> data);
  GifBytes& Byte(int value);
  // Little-endian, the low 16 bits.
  GifBytes& Word(int value);
  GifBytes& Trailer();

  const Bytes& bytes() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }

 private:
  Bytes bytes_;
};

}  // namespace testing_support
