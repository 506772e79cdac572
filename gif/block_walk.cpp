// One forward pass over a GIF stream's blocks: each turn looks at the byte
// at the position and hands the block to its function, which passes it and
// tells whether the walk goes on. Every place where this walk reads a file
// otherwise than most decoders do is here.
#include "gif/block_walk.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "gif/gif_format.h"

namespace gif {
namespace {

// Passes sub-blocks up to and including the zero terminator; false when the
// data ends first (p is then at end).
bool SkipSubBlocks(const std::uint8_t*& p, const std::uint8_t* end) {
  while (p < end) {
    const std::uint8_t n = *p++;
    if (n == 0) return true;
    if (static_cast<std::size_t>(end - p) < n) break;
    p += n;
  }
  p = end;
  return false;
}

class TWalk {
 public:
  TWalk(std::span<const std::uint8_t> file, TWalkSink& sink)
      : p_(file.data()), end_(file.data() + file.size()), sink_(sink) {}

  bool ReadScreen();
  void Run() {
    while (p_ < end_ && ReadBlock()) {
    }
  }

 private:
  std::size_t Left() const { return static_cast<std::size_t>(end_ - p_); }
  bool ReadBlock();
  bool ReadExtension();
  bool ReadGraphicControl();
  bool ReadApplication();
  bool SkipComment();
  bool SkipHeaderAndSubBlocks();
  bool ReadImageBlock();

  const std::uint8_t* p_;
  const std::uint8_t* const end_;
  TWalkSink& sink_;
  TControlBytes pending_{};
  int images_ = 0;
};

bool TWalk::ReadScreen() {
  // Shorter than header and screen descriptor: refused like a non-GIF. The
  // version bytes are not looked at.
  if (Left() < 13 || std::memcmp(p_, "GIF", 3) != 0) return false;
  p_ += 6;
  TScreen screen;
  screen.width = ReadWord(p_);
  screen.height = ReadWord(p_ + 2);
  const std::uint8_t packed = p_[4];
  p_ += 7;
  if (packed & 0x80) {
    screen.colorBits = (packed & 7) + 1;
    // A cut table is kept as far as it goes; the walk then finds no block.
    const std::size_t bytes = std::min(ColorTableBytes(packed), Left());
    screen.globalTable = {p_, bytes};
    p_ += bytes;
  }
  sink_.Screen(screen);
  return true;
}

bool TWalk::ReadBlock() {
  if (*p_ == 0x21) return ReadExtension();
  if (*p_ == 0x2C) return ReadImageBlock();
  // Quirk "stray-byte-ends": the trailer, or a byte that starts no block.
  return false;
}

bool TWalk::ReadExtension() {
  if (Left() < 2) return false;
  switch (p_[1]) {
    case 0xF9:
      return ReadGraphicControl();
    case 0xFE:
      return SkipComment();
    case 0xFF:
      return ReadApplication();
    case 0x01:
      // Quirk "plain-text-skipped": its text is never drawn.
      return SkipHeaderAndSubBlocks();
    default:
      // Quirk "unknown-extension-ends": its length is not trusted.
      return false;
  }
}

bool TWalk::ReadGraphicControl() {
  // Quirk "gce-fixed-length": 8 bytes whatever its block size byte says.
  if (Left() < 8) return false;
  std::memcpy(pending_.data(), p_ + 2, pending_.size());
  p_ += 8;
  return true;
}

bool TWalk::ReadApplication() {
  // Quirk "netscape-loop-only": only the looping extension is read.
  if (Left() < 14 || std::memcmp(p_ + 3, "NETSCAPE", 8) != 0 || std::memcmp(p_ + 11, "2.0", 3) != 0)
    return SkipHeaderAndSubBlocks();
  if (Left() < 18) return false;
  sink_.LoopCount(ReadWord(p_ + 16));
  // Sub-block by sub-block, so a further sub-block is passed too.
  p_ += 2;
  return SkipSubBlocks(p_, end_);
}

bool TWalk::SkipComment() {
  p_ += 2;
  return SkipSubBlocks(p_, end_);
}

// A plain text extension, or an application extension other than the
// looping one: the header sub-block by its length byte, then the data
// sub-blocks.
bool TWalk::SkipHeaderAndSubBlocks() {
  p_ += 2;
  if (p_ >= end_ || static_cast<std::size_t>(end_ - p_ - 1) < *p_) return false;
  p_ += 1 + *p_;
  return SkipSubBlocks(p_, end_);
}

bool TWalk::ReadImageBlock() {
  // Quirk "at-most-256-images": the 257th and all after it are not read.
  if (images_ == kMaxFrames) return false;
  const std::optional<TImageRecord> image = ReadImage({p_, end_}, pending_);
  if (!image) return false;
  ++images_;
  sink_.Image(*image);
  p_ = image->data.data() + image->data.size();
  pending_.fill(0);
  return true;
}

class TCollect final : public TWalkSink {
 public:
  void Image(const TImageRecord& image) override { images.push_back(image); }
  std::vector<TImageRecord> images;
};

}  // namespace

bool WalkStream(std::span<const std::uint8_t> file, TWalkSink& sink) {
  TWalk walk(file, sink);
  if (!walk.ReadScreen()) return false;
  walk.Run();
  return true;
}

std::optional<TImageRecord> ReadImage(std::span<const std::uint8_t> at,
                                      const TControlBytes& control) {
  // Quirk "cut-table-drops-frame": no image for a cut descriptor or table.
  if (at.size() < 10) return std::nullopt;
  const std::uint8_t packed = at[9];
  const std::size_t table = (packed & 0x80) ? ColorTableBytes(packed) : 0;
  if (at.size() < 10 + table) return std::nullopt;
  TImageRecord image;
  image.left = ReadWord(&at[1]);
  image.top = ReadWord(&at[3]);
  image.width = ReadWord(&at[5]);
  image.height = ReadWord(&at[7]);
  image.interlaced = (packed & 0x40) != 0;
  if (packed & 0x80) {
    image.colorBits = (packed & 7) + 1;
    image.localTable = at.subspan(10, table);
  }
  image.control = control;
  const int disposal = (control[1] >> 2) & 7;
  // Quirk "disposal-above-3": read as 2, restore to the background.
  image.disposal = static_cast<std::uint8_t>(disposal <= 3 ? disposal : 2);
  // Quirk "every-image-a-frame": a delay of 0 plays for 1 ms.
  image.delay = std::max(ReadWord(&control[2]) * 10, 1);
  image.transparent = (control[1] & 1) != 0;
  image.transparentIndex = control[4];
  // The code size byte, then the sub-blocks by their lengths.
  const std::uint8_t* const data = at.data() + 10 + table;
  const std::uint8_t* const end = at.data() + at.size();
  const std::uint8_t* p = data;
  if (p < end) ++p;
  SkipSubBlocks(p, end);
  image.data = {data, p};
  return image;
}

std::vector<TImageRecord> ImagesOf(std::span<const std::uint8_t> file) {
  TCollect collect;
  WalkStream(file, collect);
  return std::move(collect.images);
}

}  // namespace gif
