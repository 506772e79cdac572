#include "gif/lzw_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#include "gif/lzw_bit_reader.h"

namespace gif {
namespace {

constexpr int kTableSize = 4096;
constexpr int kMaxCodeSize = 11;

// One string of the code table. `length` and `first` hold only while the table is clean (see
// Decoder::literal_); `prefix` and `suffix` always follow the algorithm exactly.
struct Entry {
  std::uint16_t prefix;
  std::uint16_t suffix;
  std::uint16_t length;
  std::uint8_t first;
  std::uint8_t unused;
};

class Decoder {
 public:
  Decoder(const DecodeParams& p, std::span<std::uint8_t> indices, int stride8,
          std::span<std::uint8_t> mask, int maskStride, int codeSize, const std::uint8_t* data,
          const std::uint8_t* end)
      : reader_(data, end),
        indices_(indices.data()),
        mask_(p.transparent ? mask.data() : nullptr),
        stride8_(stride8),
        maskStride_(maskStride),
        frameWidth_(p.width),
        frameHeight_(p.height),
        interlaced_(p.interlaced),
        transparent_(p.transparent),
        transparentIndex_(p.transparentIndex),
        codeSize_(codeSize),
        clear_(1 << codeSize),
        // Values of 256 and up only come from code sizes above 8; those frames take the exact
        // per-pixel path throughout, so that the mask compares whole values.
        literalFrame_(codeSize > 8),
        rowp_(indices.data()) {
    for (int i = 0; i < clear_; ++i) {
      table_[i] = Entry{0, static_cast<std::uint16_t>(i), 1, static_cast<std::uint8_t>(i), 0};
    }
    Reset();
  }

  int Decode() {
    const int result = Run();
    if (!done_) FlushMask();
    return result;
  }

  const std::uint8_t* EndPosition() { return reader_.SkipToTerminator(); }

 private:
  int Run();
  int ReadCode() {
    if (!reader_.Need(codeWidth_)) return -1;
    return static_cast<int>(reader_.Take(codeWidth_));
  }
  void Reset();
  void EnterLiteral();
  void Raw(int code);
  void Fast(int code);
  bool Literal(int code);
  void AddEntry(int suffix) {
    table_[next_].prefix = static_cast<std::uint16_t>(prev_);
    table_[next_].suffix = static_cast<std::uint16_t>(suffix);
    ++next_;
    if (next_ >= limit_ && limit_ < kTableSize) {
      limit_ *= 2;
      ++codeWidth_;
    }
  }
  void WriteString(int code, int length);
  void PutValue(int value);
  void RowDone();
  void FlushMask();

  LzwBitReader reader_;
  std::uint8_t* const indices_;
  std::uint8_t* const mask_;
  const int stride8_;
  const int maskStride_;
  const int frameWidth_;
  const int frameHeight_;
  const bool interlaced_;
  const bool transparent_;
  const std::uint8_t transparentIndex_;
  const int codeSize_;
  const int clear_;
  const bool literalFrame_;

  int codeWidth_ = 0;
  int limit_ = 0;
  int next_ = 0;
  int prev_ = 0;
  int first_ = 0;
  // False while every entry below next_ is a proper string of the table (its chain ends in a
  // literal and length/first are right): strings are then written whole. A raw code of the clear
  // code or above, or a code beyond next_, breaks that until the next clear code; meanwhile codes
  // are expanded exactly as the algorithm does, through the stack.
  bool literal_ = false;

  // Output place.
  std::uint8_t* rowp_;
  int col_ = 0;
  int row_ = 0;
  int pass_ = 1;
  int maskFrom_ = 0;  // first column of the row whose mask bits are still to be set
  bool done_ = false;

  std::array<Entry, kTableSize> table_{};
  std::array<std::uint16_t, kTableSize> stack_{};
  std::array<std::uint8_t, kTableSize> spill_{};
};

void Decoder::Reset() {
  codeWidth_ = codeSize_ + 1;
  limit_ = 2 * clear_;
  next_ = clear_ + 2;
  literal_ = false;
  if (literalFrame_) EnterLiteral();
}

// The exact path reads entries at and above next_, which must then be as a clear code left them.
void Decoder::EnterLiteral() {
  if (literal_) return;
  for (int i = next_; i < kTableSize; ++i) {
    table_[i].prefix = 0;
    table_[i].suffix = 0;
  }
  literal_ = true;
}

int Decoder::Run() {
  int code;
  do {
    code = ReadCode();
  } while (code == clear_);
  if (code < 0) return -1;
  Raw(code);
  for (;;) {
    code = ReadCode();
    if (code < 0) return -1;
    if (code == clear_) {
      Reset();
      do {
        code = ReadCode();
      } while (code == clear_);
      if (code < 0) return -1;
      Raw(code);
    } else if (code == clear_ + 1) {
      return -2;
    } else if (!literal_ && code <= next_) {
      Fast(code);
    } else {
      EnterLiteral();
      if (!Literal(code)) return -1;
    }
  }
}

// The first code after a clear code (or of the data) is a colour index as it stands.
void Decoder::Raw(int code) {
  first_ = code;
  prev_ = code;
  if (code >= clear_) EnterLiteral();
  if (done_) return;
  if (literal_) {
    PutValue(code);
  } else {
    WriteString(code, 1);
  }
}

void Decoder::Fast(int code) {
  // For code == next_ the string is prev_'s plus its own first index.
  const int f = table_[code < next_ ? code : prev_].first;
  if (next_ < kTableSize) {
    const Entry& p = table_[prev_];
    table_[next_].first = p.first;
    table_[next_].length = static_cast<std::uint16_t>(p.length + 1);
    AddEntry(f);
  }
  first_ = f;
  prev_ = code;
  if (!done_) WriteString(code, table_[code].length);
}

// The algorithm's own expansion; false when the chain outgrows the stack (it loops).
bool Decoder::Literal(int code) {
  const int inCode = code;
  int n = 0;
  if (code >= next_) {
    stack_[n++] = static_cast<std::uint16_t>(first_);
    code = prev_;
  }
  while (code >= clear_) {
    if (n == kTableSize) return false;
    stack_[n++] = table_[code].suffix;
    code = table_[code].prefix;
  }
  if (n == kTableSize) return false;
  first_ = table_[code].suffix;
  stack_[n++] = static_cast<std::uint16_t>(first_);
  if (next_ < kTableSize) AddEntry(first_);
  prev_ = inCode;
  while (n > 0 && !done_) PutValue(stack_[--n]);
  return true;
}

// Writes a proper string backwards from its end, straight into the row when it fits.
void Decoder::WriteString(int code, int length) {
  if (length <= frameWidth_ - col_) {
    std::uint8_t* q = rowp_ + col_ + length;
    std::uint8_t* const stop = rowp_ + col_;
    do {
      const Entry& e = table_[code];
      *--q = static_cast<std::uint8_t>(e.suffix);
      code = e.prefix;
    } while (q != stop);
    col_ += length;
    if (col_ == frameWidth_) RowDone();
    return;
  }
  std::uint8_t* q = spill_.data() + length;
  do {
    const Entry& e = table_[code];
    *--q = static_cast<std::uint8_t>(e.suffix);
    code = e.prefix;
  } while (q != spill_.data());
  const std::uint8_t* src = spill_.data();
  int left = length;
  while (left > 0 && !done_) {
    const int n = std::min(left, frameWidth_ - col_);
    std::memcpy(rowp_ + col_, src, static_cast<std::size_t>(n));
    col_ += n;
    src += n;
    left -= n;
    if (col_ == frameWidth_) RowDone();
  }
}

void Decoder::PutValue(int value) {
  FlushMask();
  rowp_[col_] = static_cast<std::uint8_t>(value);
  // The whole value is compared: a raw code of 256 or more never marks a pixel.
  if (transparent_ && value == transparentIndex_) {
    mask_[static_cast<std::size_t>(row_) * maskStride_ + (col_ >> 3)] |=
        static_cast<std::uint8_t>(0x80 >> (col_ & 7));
  }
  maskFrom_ = ++col_;
  if (col_ == frameWidth_) RowDone();
}

void Decoder::RowDone() {
  FlushMask();
  col_ = 0;
  maskFrom_ = 0;
  if (!interlaced_) {
    if (++row_ >= frameHeight_) {
      done_ = true;
      return;
    }
  } else {
    row_ += pass_ <= 2 ? 8 : pass_ == 3 ? 4 : 2;
    while (row_ >= frameHeight_) {
      if (++pass_ > 4) {
        done_ = true;
        return;
      }
      row_ = pass_ == 2 ? 4 : pass_ == 3 ? 2 : 1;
    }
  }
  rowp_ = indices_ + static_cast<std::size_t>(row_) * stride8_;
}

// Mask bits of the pixels written since maskFrom_, from their bytes (which are their values on
// the fast path).
void Decoder::FlushMask() {
  if (!transparent_ || maskFrom_ >= col_) return;
  std::uint8_t* m = mask_ + static_cast<std::size_t>(row_) * maskStride_;
  for (int x = maskFrom_; x < col_; ++x) {
    if (rowp_[x] == transparentIndex_) m[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
  }
  maskFrom_ = col_;
}

}  // namespace

int Decompress(const std::uint8_t*& pos, const std::uint8_t* end, const DecodeParams& p,
               std::span<std::uint8_t> indices, int stride8, std::span<std::uint8_t> mask,
               int maskStride) {
  const bool hasPixels = p.width > 0 && p.height > 0;
  if (hasPixels) {
    const auto rows = static_cast<std::size_t>(p.height);
    if (stride8 < p.width || indices.size() / rows < static_cast<std::size_t>(stride8)) {
      throw std::invalid_argument("Decompress: index buffer too small for the frame");
    }
    if (p.transparent && (maskStride < (p.width + 7) / 8 ||
                          mask.size() / rows < static_cast<std::size_t>(maskStride))) {
      throw std::invalid_argument("Decompress: mask buffer too small for the frame");
    }
  }
  if (pos >= end) {
    pos = end;
    return -1;
  }
  const int codeSize = *pos++;
  // Codes above 12 bits do not fit the 4096-entry table; a frame without pixels has nothing to
  // decode. Either way the frame stays blank and its sub-blocks are passed.
  if (codeSize > kMaxCodeSize || !hasPixels) {
    LzwBitReader reader(pos, end);
    pos = reader.SkipToTerminator();
    return -1;
  }
  Decoder decoder(p, indices, stride8, mask, maskStride, codeSize, pos, end);
  const int result = decoder.Decode();
  pos = decoder.EndPosition();
  return result;
}

}  // namespace gif
