/*
 * Builds GIF files and LZW code streams byte by byte for tests. CodeStream collects codes as
 * single bits while tracking the width a decoder would expect, and bytes() packs them. ImageData
 * cuts such bytes into sub-blocks, and GifBytes appends blocks in the order its chained calls are
 * made, checking neither order nor values. A plain file is thus Start, then Control and Frame for
 * each picture, then Trailer.
 */
#include "tests/support/gif_bytes.h"

#include <algorithm>

namespace testing_support {

CodeStream::CodeStream(int codeSize) : codeSize_(codeSize), clear_(1 << codeSize) {
  Reset();
}

// The two codes from clear_ up are the clear and end codes, so entries start at clear_ + 2. Code
// size 8 gives width 9, first entry 258 and limit 512.
void CodeStream::Reset() {
  width_ = codeSize_ + 1;
  next_ = clear_ + 2;
  limit_ = 2 * clear_;
  sinceClear_ = 0;
}

void CodeStream::Put(int code) {
  for (int k = 0; k < width_; ++k) bits_.push_back(((code >> k) & 1) != 0);
}

CodeStream& CodeStream::Clear() {
  // Written at the old width, which a decoder still uses until it has read the clear code.
  Put(clear_);
  Reset();
  return *this;
}

CodeStream& CodeStream::Raw(int code) {
  Put(code);
  ++sinceClear_;
  return *this;
}

CodeStream& CodeStream::Code(int code) {
  Put(code);
  ++sinceClear_;
  if (next_ < 4096) {
    ++next_;
    // The width grows once the next entry no longer fits. With code size 2, next_ starts at 6 and
    // limit_ at 8, so the second Code call widens from 3 to 4 bits. At a limit of 4096 the width
    // stays at 12.
    if (next_ >= limit_ && limit_ < 4096) {
      limit_ *= 2;
      ++width_;
    }
  }
  return *this;
}

CodeStream& CodeStream::End() {
  Put(clear_ + 1);
  return *this;
}

CodeStream& CodeStream::Bits(std::uint32_t value, int width) {
  for (int k = 0; k < width; ++k) bits_.push_back(((value >> k) & 1) != 0);
  return *this;
}

CodeStream& CodeStream::Literal(std::span<const std::uint8_t> indices) {
  if (bits_.empty()) Clear();
  for (std::uint8_t index : indices) {
    if (sinceClear_ == 0) {
      Raw(index);
    } else if (next_ + 1 >= limit_) {
      Clear().Raw(index);
    } else {
      Code(index);
    }
  }
  return *this;
}

Bytes CodeStream::bytes() const {
  // Rounds up, leaving unused high bits zero: 10 bits take 2 bytes, and bit 9 becomes 0x02 in the
  // second.
  Bytes out((bits_.size() + 7) / 8);
  for (std::size_t n = 0; n < bits_.size(); ++n) {
    if (bits_[n]) out[n / 8] |= static_cast<std::uint8_t>(1 << (n % 8));
  }
  return out;
}

Bytes ImageData(int codeSize, std::span<const std::uint8_t> data, std::span<const int> blockSizes,
                bool terminator) {
  static constexpr int kDefault[] = {255};
  if (blockSizes.empty()) blockSizes = kDefault;
  Bytes out{static_cast<std::uint8_t>(codeSize)};
  std::size_t at = 0;
  // Block sizes must be 1 to 255, since a length is one byte and zero would read as the
  // terminator. By default 600 bytes become blocks of 255, 255 and 90; empty data leaves only the
  // terminator.
  for (std::size_t k = 0; at < data.size(); ++k) {
    const auto n = std::min<std::size_t>(
        static_cast<std::size_t>(blockSizes[k % blockSizes.size()]), data.size() - at);
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
               data.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  }
  if (terminator) out.push_back(0);
  return out;
}

Bytes SubBlocks(std::span<const std::uint8_t> data, std::span<const int> blockSizes) {
  Bytes out = ImageData(0, data, blockSizes);
  // Drops the code size byte that ImageData puts in front.
  out.erase(out.begin());
  return out;
}

Bytes LiteralData(int codeSize, std::span<const std::uint8_t> indices) {
  return ImageData(codeSize, CodeStream(codeSize).Literal(indices).End().bytes());
}

std::uint32_t TestColor(int index) {
  // Indices wrap at 256; index 3 gives 0x03FC80.
  const auto i = static_cast<std::uint32_t>(index & 0xFF);
  return (i << 16) | ((255 - i) << 8) | 0x80;
}

GifBytes& GifBytes::Header(std::string_view signature) {
  bytes_.insert(bytes_.end(), signature.begin(), signature.end());
  return *this;
}

GifBytes& GifBytes::Screen(int width, int height, int packed) {
  return Word(width).Word(height).Byte(packed).Byte(0).Byte(0);
}

GifBytes& GifBytes::Start(int width, int height, int sizeBits) {
  Header();
  // A negative sizeBits means no global table.
  if (sizeBits < 0) return Screen(width, height, 0);
  return Screen(width, height, 0x80 | sizeBits).Table(sizeBits);
}

GifBytes& GifBytes::Table(int sizeBits, int first) {
  for (int i = 0; i < (2 << sizeBits); ++i) {
    const std::uint32_t c = TestColor(first + i);
    Byte(static_cast<int>(c >> 16)).Byte(static_cast<int>((c >> 8) & 0xFF));
    Byte(static_cast<int>(c & 0xFF));
  }
  return *this;
}

GifBytes& GifBytes::Colors(std::span<const std::uint32_t> colors, int entries) {
  for (int i = 0; i < entries; ++i) {
    const std::uint32_t c = static_cast<std::size_t>(i) < colors.size() ? colors[i] : 0;
    Byte(static_cast<int>(c >> 16)).Byte(static_cast<int>((c >> 8) & 0xFF));
    Byte(static_cast<int>(c & 0xFF));
  }
  return *this;
}

GifBytes& GifBytes::Control(int disposal, int delayCs, int transparentIndex) {
  // Disposal 2 with a transparent index gives 2 << 2 | 1 = 9. A negative index clears the flag,
  // and the index byte is then 0.
  const int packed = (disposal & 7) << 2 | (transparentIndex >= 0 ? 1 : 0);
  return Byte(0x21)
      .Byte(0xF9)
      .Byte(4)
      .Byte(packed)
      .Word(delayCs)
      .Byte(std::max(transparentIndex, 0))
      .Byte(0);
}

GifBytes& GifBytes::ControlBytes(std::span<const std::uint8_t> sixBytes) {
  return Byte(0x21).Byte(0xF9).Raw(sixBytes);
}

GifBytes& GifBytes::Comment(std::string_view text) {
  Byte(0x21).Byte(0xFE);
  const Bytes data(text.begin(), text.end());
  return Raw(SubBlocks(data));
}

GifBytes& GifBytes::Netscape(int loops, std::span<const Bytes> furtherSubBlocks) {
  Byte(0x21).Byte(0xFF).Byte(11);
  Raw(Bytes{'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'});
  Byte(3).Byte(1).Word(loops);
  // Further blocks go before the terminator; each must hold 1 to 255 bytes for its length byte to
  // be true.
  for (const Bytes& block : furtherSubBlocks) Byte(static_cast<int>(block.size())).Raw(block);
  return Byte(0);
}

GifBytes& GifBytes::Application(std::string_view identifier8, std::string_view code3,
                                std::span<const std::uint8_t> data) {
  // The size 11 is written whatever is passed, so it matches only an identifier of 8 characters
  // and a code of 3.
  Byte(0x21).Byte(0xFF).Byte(11);
  bytes_.insert(bytes_.end(), identifier8.begin(), identifier8.end());
  bytes_.insert(bytes_.end(), code3.begin(), code3.end());
  return Raw(SubBlocks(data));
}

GifBytes& GifBytes::PlainText(std::span<const std::uint8_t> data) {
  Byte(0x21).Byte(0x01).Byte(12);
  for (int i = 0; i < 12; ++i) Byte(i);
  return Raw(SubBlocks(data));
}

GifBytes& GifBytes::Descriptor(int left, int top, int width, int height, int packed) {
  return Byte(0x2C).Word(left).Word(top).Word(width).Word(height).Byte(packed);
}

GifBytes& GifBytes::Frame(int left, int top, int width, int height,
                          std::span<const std::uint8_t> indices, int localBits, bool interlaced) {
  // Only sets the flag: the rows are written in the order given, so the caller supplies them in
  // interlaced order.
  int packed = interlaced ? 0x40 : 0;
  if (localBits >= 0) packed |= 0x80 | localBits;
  Descriptor(left, top, width, height, packed);
  if (localBits >= 0) Table(localBits);
  return Raw(LiteralData(8, indices));
}

GifBytes& GifBytes::Raw(std::span<const std::uint8_t> data) {
  bytes_.insert(bytes_.end(), data.begin(), data.end());
  return *this;
}

GifBytes& GifBytes::Byte(int value) {
  bytes_.push_back(static_cast<std::uint8_t>(value));
  return *this;
}

GifBytes& GifBytes::Word(int value) {
  return Byte(value & 0xFF).Byte((value >> 8) & 0xFF);
}

GifBytes& GifBytes::Trailer() {
  return Byte(0x3B);
}

}  // namespace testing_support
