#include "gif/lzw_decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "gif/lzw_bit_reader.h"
#include "gif/lzw_mask_bits.h"

namespace gif {
namespace {

constexpr int kTableSize = 4096;
constexpr int kMaxCodeSize = 11;
constexpr int kPixelsComplete = -3;
constexpr int kTableFilled = -4;
constexpr int kBlockBits = 56;         // what a top-up leaves at least, short of the data's end
constexpr int kLoopRoot = kTableSize;  // no code reaches it

// A string of the table as the fast path writes it: its last (lm1 % 8) + 1 indices are the low
// bytes of its chunk (the bytes above are 0), the rest is the string of its chunk prefix, whose
// length is a multiple of 8. Its meta word packs lm1 (length - 1) and the chunk prefix; its first
// index is kept apart. Thirteen bytes an entry: a full table is 13 pages for a fresh process to
// fault in, not 17 (the exact path keeps the algorithm's prefix apart too).
struct String {
  std::uint64_t meta;
  std::uint64_t chunk;
  std::uint64_t first;
};

constexpr std::uint64_t Lm1(std::uint64_t meta) {
  return meta & 0xFFFF;
}
constexpr std::size_t ChunkPrefix(std::uint64_t meta) {
  return static_cast<std::size_t>(meta >> 16);
}
// The meta word of the clear and end codes: its lm1 fails every room test of the fast path,
// which so needs no other test to leave them to Run.
constexpr std::uint32_t kNeverFits = 0xFFFF;
// A small frame is written as one long row, its rows back to back: no row ends to stop at, its
// mask set in one pass once it is written, and its rows moved out to their strides at the end.
// Short enough that kNeverFits still fails its room test.
constexpr std::int64_t kOneRunPixels = kNeverFits;

// The code table, one slot more than codes reach for Step's scratch entry.
struct Table {
  std::array<std::uint32_t, kTableSize + 1> meta;
  std::array<std::uint64_t, kTableSize + 1> chunk;
  std::array<std::uint8_t, kTableSize + 1> first;
  std::uint8_t& First(std::size_t code) { return first[code]; }
  std::uint8_t First(std::size_t code) const { return first[code]; }
};

// Where strings that cross a row's end are expanded before they are copied row by row: most
// into a short row between the decoder's fields and the table, so that a small frame touches no
// page more for it and a full table spans no more pages; the few longer ones into a full row at
// the decoder's far end.
constexpr std::size_t kShortSpill = 256 + 8;
constexpr std::size_t kLongSpill = kTableSize + 8;

// The table's literals for code sizes up to 8 (larger sizes take the exact path, which needs
// only the algorithm's suffixes).
struct Literals {
  std::array<std::uint64_t, 256> chunk;
  std::array<std::uint8_t, 256> first;
};
constexpr Literals kLiterals = [] {
  Literals t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    t.chunk[i] = i;
    t.first[i] = static_cast<std::uint8_t>(i);
  }
  return t;
}();

// memcpy for the few bytes at a row's end, without a call: two overlapping moves.
inline void CopyShort(std::uint8_t* dst, const std::uint8_t* src, int n) {
  const auto size = static_cast<std::size_t>(n);
  if (n >= 8) {
    if (n > 16) {
      std::memcpy(dst, src, size);
      return;
    }
    std::uint64_t a, b;
    std::memcpy(&a, src, 8);
    std::memcpy(&b, src + size - 8, 8);
    std::memcpy(dst, &a, 8);
    std::memcpy(dst + size - 8, &b, 8);
  } else if (n >= 4) {
    std::uint32_t a, b;
    std::memcpy(&a, src, 4);
    std::memcpy(&b, src + size - 4, 4);
    std::memcpy(dst, &a, 4);
    std::memcpy(dst + size - 4, &b, 4);
  } else if (n > 0) {
    dst[0] = src[0];
    dst[size / 2] = src[size / 2];
    dst[size - 1] = src[size - 1];
  }
}

// Stores a chunk's 8 indices in order: index j is in bits 8j to 8j + 7.
inline void StoreChunk(std::uint8_t* q, std::uint64_t chunk) {
  if constexpr (std::endian::native == std::endian::big) chunk = __builtin_bswap64(chunk);
  std::memcpy(q, &chunk, 8);
}

// Writes a string's lm1 + 1 indices at out, one 8-byte store per chunk from the end backwards;
// the first store also writes up to 7 zero bytes after the string.
inline void Expand(std::uint8_t* out, String s, const Table& table) {
  std::uint8_t* q = out + (Lm1(s.meta) & ~std::uint64_t{7});
  StoreChunk(q, s.chunk);
  std::size_t code = ChunkPrefix(s.meta);
  while (q != out) {
    q -= 8;
    StoreChunk(q, table.chunk[code]);
    code = ChunkPrefix(table.meta[code]);
  }
}

// The same without writing past the string's end.
inline void ExpandExact(std::uint8_t* out, String s, const Table& table) {
  std::uint8_t* q = out + (Lm1(s.meta) & ~std::uint64_t{7});
  std::array<std::uint8_t, 8> last;
  StoreChunk(last.data(), s.chunk);
  CopyShort(q, last.data(), static_cast<int>(Lm1(s.meta) & 7) + 1);
  std::size_t code = ChunkPrefix(s.meta);
  while (q != out) {
    q -= 8;
    StoreChunk(q, table.chunk[code]);
    code = ChunkPrefix(table.meta[code]);
  }
}

// Writes the table entry that `code` implies after prev (whose string is ps) into slot `next`
// and returns code's string; code is a literal or at most next. Once the table is full the
// slot is kTableSize, a scratch entry that no code reaches.
inline String Step(Table& table, std::size_t code, std::size_t prev, String ps, std::size_t next) {
  // One more index than prev, and prev's first index.
  std::uint64_t m = ps.meta + 1;
  const std::uint64_t j = m & 7;  // place of the new index in the last chunk
  if (j == 0) [[unlikely]] {
    m = Lm1(m) | static_cast<std::uint64_t>(prev) << 16;
  }
  table.meta[next] = static_cast<std::uint32_t>(m);
  table.First(next) = static_cast<std::uint8_t>(ps.first);
  // The new index is code's first, which for code == next (the string being made) is prev's
  // first, read back from the slot.
  String s;
  s.meta = table.meta[code];
  s.first = table.First(code);
  const std::uint64_t f = s.first;
  table.chunk[next] = j != 0 ? ps.chunk | f << (8 * j) : f;
  s.chunk = table.chunk[code];
  return s;
}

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
        oneRun_(!p.interlaced && std::int64_t{p.width} * p.height <= kOneRunPixels),
        runWidth_(oneRun_ ? p.width * p.height : p.width),
        runStride_(oneRun_ ? runWidth_ : stride8),
        transparent_(p.transparent),
        transparentIndex_(p.transparentIndex),
        codeSize_(codeSize),
        clear_(1 << codeSize),
        // Values of 256 and up only come from code sizes above 8; those frames take the exact
        // path throughout, so that the mask compares whole values.
        exactFrame_(codeSize > 8),
        rowp_(indices.data()) {
    // Only the literals and the clear and end codes need values now: the fast path writes every
    // other entry before reading it, and the exact path reads no entry at or above next_. A
    // frame must not pay for clearing 80 KiB.
    if (!exactFrame_) {
      const auto n = static_cast<std::size_t>(clear_);
      std::memset(table_.meta.data(), 0, n * sizeof(std::uint32_t));
      std::memcpy(table_.chunk.data(), kLiterals.chunk.data(), n * sizeof(std::uint64_t));
      std::memcpy(table_.first.data(), kLiterals.first.data(), n);
    }
    for (int i = clear_; i < clear_ + 2; ++i) {
      table_.meta[i] = kNeverFits;
      table_.chunk[i] = 0;
      table_.First(static_cast<std::size_t>(i)) = 0;
    }
    Reset();
  }

  int Decode() {
    const int result = Run();
    if (!done_) FlushMask();
    if (oneRun_ && stride8_ != frameWidth_) SpreadRows();
    return result;
  }

  const std::uint8_t* EndPosition() { return reader_.SkipToTerminator(); }
  // Only the exact path writes values other than a literal's (raw codes
  // above the literals, values past a byte); the fast path's mask bits come
  // from the bytes it wrote. The exact path ran once suffix_ is ready.
  bool MaskExact() const { return !suffixReady_ && (done_ || transparentIndex_ != 0); }

 private:
  int Run();
  template <bool kFull>
  int FastLoop();
  int ReadCode() {
    if (buf_.count < codeWidth_) {
      buf_ = reader_.Refill(buf_);
      if (buf_.count < codeWidth_) return kDataEnded;
    }
    const int code = static_cast<int>(buf_.bits & ((1u << codeWidth_) - 1));
    buf_.bits >>= codeWidth_;
    buf_.count -= codeWidth_;
    return code;
  }
  // Room for a string of lm1 + 1 indices and the zeros Expand writes after it.
  std::uint8_t* Spill(std::uint64_t lm1) {
    return (lm1 | 7) < kShortSpill ? shortSpill_.data() : longSpill_.data();
  }
  String StringOf(int code) const {
    const auto c = static_cast<std::size_t>(code);
    return {table_.meta[c], table_.chunk[c], table_.First(c)};
  }
  void Reset();
  void EnterExact();
  void Raw(int code);
  void Fast(int code);
  bool Exact(int code);
  void Grow() {
    if (next_ < kTableSize) {
      ++next_;
      if (next_ >= limit_ && limit_ < kTableSize) {
        limit_ *= 2;
        ++codeWidth_;
      }
    }
  }
  int Root(int code);
  void Link(int entry, int prefix);
  void WriteAcrossRows(String s);
  void PutValue(int value);
  void RowDone();
  void FlushMask();
  void SpreadRows();

  LzwBitReader reader_;
  BitBuffer buf_;
  std::uint8_t* const indices_;
  std::uint8_t* const mask_;
  const int stride8_;
  const int maskStride_;
  const int frameWidth_;
  const int frameHeight_;
  const bool interlaced_;
  // The frame is one run (rows back to back, frameWidth_ apart, until SpreadRows): the output's
  // "row" below is then the whole frame, row_ stays 0 and col_ counts pixels from its start.
  const bool oneRun_;
  const int runWidth_;   // pixels of the row being written
  const int runStride_;  // bytes from its start that may be written (its padding included)
  const bool transparent_;
  const std::uint8_t transparentIndex_;
  const int codeSize_;
  const int clear_;
  const bool exactFrame_;

  int codeWidth_ = 0;
  int limit_ = 0;
  int next_ = 0;
  int prev_ = 0;
  int first_ = 0;  // first index of the string decoded last (exact path)
  // False while every entry below next_ is a proper string of the table (its chain ends in a
  // literal, its meta word and chunk are right): strings are then written whole. A raw code of
  // the clear code or above, or a code beyond next_, breaks that until the next clear code;
  // meanwhile codes are expanded exactly as the algorithm does, through the stack.
  bool exact_ = false;
  bool suffixReady_ = false;  // suffix_ holds the literals and the clear and end codes
  // Entries from clear_ + 2 below it are the fast path's proper strings, expanded whole by the
  // exact path; from it on, the exact path's own (prefix_, suffix_).
  int exactFrom_ = 0;

  // Output place.
  std::uint8_t* rowp_;
  int col_ = 0;
  int row_ = 0;
  int pass_ = 1;
  int maskFrom_ = 0;  // first column of the row whose mask bits are still to be set
  bool done_ = false;

  // Left uninitialised on purpose: a frame must not pay for clearing 80 KiB.
  std::array<std::uint8_t, kShortSpill> shortSpill_;
  Table table_;
  std::array<std::uint16_t, kTableSize> suffix_;  // the algorithm's suffix (exact path)
  std::array<std::uint16_t, kTableSize> prefix_;  // and its prefix
  std::array<std::uint16_t, kTableSize> stack_;
  // Exact path: a union-find forest over the entries below next_ that tells, without expanding,
  // whether a code's chain loops (Root).
  std::array<std::uint16_t, kTableSize> root_;
  std::array<std::uint8_t, kLongSpill> longSpill_;
};

void Decoder::Reset() {
  codeWidth_ = codeSize_ + 1;
  limit_ = 2 * clear_;
  next_ = clear_ + 2;
  exact_ = false;
  if (exactFrame_) EnterExact();
}

// The exact path needs the literals' and the clear and end codes' suffixes and prefixes, and
// every entry below next_ in the loop forest; the entries from next_ on hold the zeros a clear
// code leaves, which Exact knows without reading them. All entries the fast path made end in a
// literal.
void Decoder::EnterExact() {
  if (exact_) return;
  if (!suffixReady_) {
    for (int i = 0; i < clear_; ++i) suffix_[i] = static_cast<std::uint16_t>(i);
    suffix_[clear_] = suffix_[clear_ + 1] = 0;
    prefix_[clear_] = prefix_[clear_ + 1] = 0;
    suffixReady_ = true;
  }
  for (int i = clear_ + 2; i < next_; ++i) root_[i] = 0;
  exactFrom_ = next_;
  exact_ = true;
}

// A chain ends at a literal, at the clear or end code, or at an entry not yet made: a root of
// the forest, with kLoopRoot as the root of every chain that loops. Only entries below next_
// have a parent.
int Decoder::Root(int code) {
  const auto hasParent = [this](int c) { return c >= clear_ + 2 && c < next_; };
  int r = code;
  while (hasParent(r)) r = root_[r];
  while (hasParent(code)) {
    const int up = root_[code];
    root_[code] = static_cast<std::uint16_t>(r);
    code = up;
  }
  return r;
}

// The entry made at next_ with this prefix: its chain loops when the prefix's chain runs into it.
void Decoder::Link(int entry, int prefix) {
  const int r = Root(prefix);
  root_[entry] = static_cast<std::uint16_t>(r == entry ? kLoopRoot : r);
}

int Decoder::Run() {
  int code;
  // Quirk "double-clear": clear codes in a row read as one.
  do {
    code = ReadCode();
  } while (code == clear_);
  if (code < 0) return kDataEnded;
  Raw(code);
  for (;;) {
    code = exact_ || done_ ? ReadCode() : next_ < kTableSize ? FastLoop<false>() : FastLoop<true>();
    if (code == kPixelsComplete || code == kTableFilled) continue;
    if (code < 0) return kDataEnded;
    if (code == clear_) {
      Reset();
      do {
        code = ReadCode();
      } while (code == clear_);
      if (code < 0) return kDataEnded;
      Raw(code);
    } else if (code == clear_ + 1) {
      return kEndCode;
    } else if (!exact_ && code <= next_) {
      Fast(code);
    } else {
      // The fast path keeps no first index; prev_ is one of its strings.
      if (!exact_) first_ = table_.First(static_cast<std::size_t>(prev_));
      EnterExact();
      if (!Exact(code)) return kDataEnded;
    }
  }
}

// The common case with everything in registers: a clean table and strings that end before the
// row does. Returns the first code it leaves to Run (already read), kDataEnded at the end of the
// data, kPixelsComplete, or kTableFilled when the table has just filled (the full table's loop
// takes over).
//
// Codes are read in blocks: a top-up gives at least kBlockBits bits, so a block is the codes of
// that width that fit in them, cut short where the next entry changes the code width. Their bits
// are taken off the count at the block's start; a code then costs no test of the bits left, nor
// of the table's growth.
template <bool kFull>
int Decoder::FastLoop() {
  BitBuffer b = buf_;
  const std::uint8_t* p = reader_.Position();
  // Past it the sub-block has fewer than 8 bytes left (an address, for a short block puts it
  // before the block).
  std::uintptr_t topUpEnd = reinterpret_cast<std::uintptr_t>(reader_.BlockEnd()) - 8;
  int codeWidth = codeWidth_;
  std::uint64_t codeMask = (std::uint64_t{1} << codeWidth) - 1;
  int perBlock = kBlockBits / codeWidth;
  int blockBits = perBlock * codeWidth;
  auto next = static_cast<std::size_t>(next_);
  auto limit = static_cast<std::size_t>(limit_);
  // The code width changes once next reaches it (for code sizes 0 and 1 the first entries
  // already lie at or past the limit: each of them widens the codes).
  std::size_t grow = std::max(limit, next + 1);
  auto prev = static_cast<std::size_t>(prev_);
  String ps = StringOf(prev_);
  int left = 0;  // codes of the block not yet read
  std::uint8_t* out = rowp_ + col_;
  int result;
  for (;;) {
    std::uint8_t* const rowp = rowp_;
    const std::ptrdiff_t width = runWidth_;
    // A string that ends at or before it leaves the row unfinished and its chunk stores inside
    // the row (an lm1 of kNeverFits never does). Compared as an address, for a narrow row puts it
    // before the row.
    const std::uintptr_t roomEnd = reinterpret_cast<std::uintptr_t>(rowp) + width - 8;
    for (;;) {
      if (--left < 0) [[unlikely]] {
        left = 0;
        int n = perBlock;
        int nBits = blockBits;
        if (!kFull && next + static_cast<std::size_t>(perBlock) > grow) [[unlikely]] {
          if (next == grow) {
            if (limit == kTableSize) {
              result = kTableFilled;
              goto leave;
            }
            limit *= 2;
            ++codeWidth;
            codeMask = (std::uint64_t{1} << codeWidth) - 1;
            perBlock = kBlockBits / codeWidth;
            blockBits = perBlock * codeWidth;
            grow = std::max(limit, next + 1);
          }
          n = std::min(perBlock, static_cast<int>(grow - next));
          nBits = n * codeWidth;
        }
        if (reinterpret_cast<std::uintptr_t>(p) <= topUpEnd) [[likely]] {
          b = LzwBitReader::TopUp8(b, p);
        } else {
          reader_.SetPosition(p);
          b = reader_.Refill(b);
          p = reader_.Position();
          topUpEnd = reinterpret_cast<std::uintptr_t>(reader_.BlockEnd()) - 8;
          if (b.count < nBits) {
            // The data's end is near.
            n = b.count / codeWidth;
            if (n == 0) {
              result = kDataEnded;
              goto leave;
            }
            nBits = n * codeWidth;
          }
        }
        b.count -= nBits;
        left = n - 1;
      }
      const std::size_t code = b.bits & codeMask;
      b.bits >>= codeWidth;
      if (!kFull && code > next) [[unlikely]] {
        result = static_cast<int>(code);
        goto leave;
      }
      // For a clear or end code this writes only the slot of next, which a later code rewrites
      // before it is read.
      const String s = Step(table_, code, prev, ps, next);
      const auto lm1 = static_cast<std::ptrdiff_t>(Lm1(s.meta));
      const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(out) + lm1 + 1;
      if (end > roomEnd) [[unlikely]] {
        if (lm1 == kNeverFits) {
          result = static_cast<int>(code);
          goto leave;
        }
        if (!kFull) ++next;
        prev = code;
        ps = s;
        // The string completes the row, or runs on into the next one.
        if (lm1 >= rowp + width - 1 - out) break;
        // The chunk stores may write zeros past the string as far as the row's padding ends.
        if ((lm1 | 7) < rowp + runStride_ - out) {
          Expand(out, s, table_);
        } else {
          ExpandExact(out, s, table_);
        }
      } else {
        if (!kFull) ++next;
        prev = code;
        ps = s;
        if (lm1 < 8) [[likely]] {
          StoreChunk(out, s.chunk);
        } else {
          Expand(out, s, table_);
        }
      }
      out += lm1 + 1;
    }
    col_ = static_cast<int>(out - rowp);
    WriteAcrossRows(ps);
    out = rowp_ + col_;
    if (done_) {
      result = kPixelsComplete;
      break;
    }
  }
leave:
  reader_.SetPosition(p);
  // The codes of the block not read give their bits back.
  buf_ = {b.bits, b.count + left * codeWidth};
  // The last entry made may have reached the width change, which the block would have made next.
  if (!kFull && next == grow && limit < kTableSize) {
    limit *= 2;
    ++codeWidth;
  }
  codeWidth_ = codeWidth;
  limit_ = static_cast<int>(limit);
  next_ = static_cast<int>(next);
  prev_ = static_cast<int>(prev);
  if (!done_) col_ = static_cast<int>(out - rowp_);
  return result;
}

// The first code after a clear code (or of the data) is a colour index as it stands.
void Decoder::Raw(int code) {
  if (code >= clear_) EnterExact();
  first_ = code;
  prev_ = code;
  if (done_) return;
  if (exact_) {
    PutValue(code);
  } else {
    WriteAcrossRows(StringOf(code));
  }
}

void Decoder::Fast(int code) {
  const String s = Step(table_, static_cast<std::size_t>(code), static_cast<std::size_t>(prev_),
                        StringOf(prev_), static_cast<std::size_t>(next_));
  Grow();
  prev_ = code;
  if (!done_) WriteAcrossRows(s);
}

// NextIndex's expansion of one code, as the algorithm has it; false when the chain outgrows the
// stack, which only a chain that loops does. Once the pixels are complete only that matters,
// and the forest answers it without expanding (first_ and the suffixes are then never read).
bool Decoder::Exact(int code) {
  const int inCode = code;
  if (done_) {
    if (Root(code >= next_ ? prev_ : code) == kLoopRoot) return false;
  } else {
    int n = 0;
    if (code >= next_) {
      stack_[n++] = static_cast<std::uint16_t>(first_);
      code = prev_;
    }
    while (code >= clear_) {
      if (n == kTableSize) return false;
      // An entry not yet made is the index 0 after the index 0.
      if (code >= next_) {
        stack_[n++] = 0;
        code = 0;
        break;
      }
      if (code >= clear_ + 2 && code < exactFrom_) {
        // A proper string of the fast path: all but its first index, as the chain would give.
        const String s = StringOf(code);
        const int length = static_cast<int>(Lm1(s.meta)) + 1;
        if (n + length > kTableSize) return false;
        std::uint8_t* const string = Spill(Lm1(s.meta));
        Expand(string, s, table_);
        for (int k = length - 1; k > 0; --k) stack_[n++] = string[k];
        code = string[0];
        break;
      }
      stack_[n++] = suffix_[code];
      code = prefix_[code];
    }
    if (n == kTableSize) return false;
    first_ = suffix_[code];
    stack_[n++] = static_cast<std::uint16_t>(first_);
    while (n > 0 && !done_) PutValue(stack_[--n]);
  }
  if (next_ < kTableSize) {
    prefix_[next_] = static_cast<std::uint16_t>(prev_);
    suffix_[next_] = static_cast<std::uint16_t>(first_);
    Link(next_, prev_);
  }
  Grow();
  prev_ = inCode;
  return true;
}

// A proper string that may cross rows: expanded aside, then copied row by row.
void Decoder::WriteAcrossRows(String s) {
  std::uint8_t* src = Spill(Lm1(s.meta));
  Expand(src, s, table_);
  int left = static_cast<int>(Lm1(s.meta)) + 1;
  while (left > 0 && !done_) {
    const int n = std::min(left, runWidth_ - col_);
    CopyShort(rowp_ + col_, src, n);
    col_ += n;
    src += n;
    left -= n;
    if (col_ == runWidth_) RowDone();
  }
}

void Decoder::PutValue(int value) {
  FlushMask();
  rowp_[col_] = static_cast<std::uint8_t>(value);
  // The whole value is compared: a raw code of 256 or more never marks a pixel.
  if (transparent_ && value == transparentIndex_) {
    const int row = oneRun_ ? col_ / frameWidth_ : row_;
    const int x = oneRun_ ? col_ % frameWidth_ : col_;
    mask_[static_cast<std::size_t>(row) * maskStride_ + (x >> 3)] |=
        static_cast<std::uint8_t>(0x80 >> (x & 7));
  }
  maskFrom_ = ++col_;
  if (col_ == runWidth_) RowDone();
}

void Decoder::RowDone() {
  FlushMask();
  col_ = 0;
  maskFrom_ = 0;
  if (oneRun_) {
    done_ = true;
    return;
  }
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
  if (!oneRun_) {
    SetMaskBits(rowp_, maskFrom_, col_, mask_ + static_cast<std::size_t>(row_) * maskStride_,
                transparentIndex_);
  } else if (maskFrom_ == 0) {
    // Mostly the whole frame at once.
    SetMaskBitsOfRun(indices_, frameWidth_, col_, mask_, maskStride_, transparentIndex_);
  } else {
    // The run's pixels from maskFrom_ on, row by row.
    int row = maskFrom_ / frameWidth_;
    int x = maskFrom_ % frameWidth_;
    for (int left = col_ - maskFrom_; left > 0; ++row, x = 0) {
      const int to = std::min(frameWidth_, x + left);
      SetMaskBits(indices_ + static_cast<std::size_t>(row) * frameWidth_, x, to,
                  mask_ + static_cast<std::size_t>(row) * maskStride_, transparentIndex_);
      left -= to - x;
    }
  }
  maskFrom_ = col_;
}

// A run's rows moved from frameWidth_ apart to stride8_ apart, the last first (each lands at or
// past where it was, beyond every row still to move), and their padding zeroed.
void Decoder::SpreadRows() {
  const auto width = static_cast<std::size_t>(frameWidth_);
  const auto stride = static_cast<std::size_t>(stride8_);
  for (auto y = static_cast<std::size_t>(frameHeight_); y-- > 0;) {
    std::memmove(indices_ + y * stride, indices_ + y * width, width);
    std::memset(indices_ + y * stride + width, 0, stride - width);
  }
}

}  // namespace

int Decompress(const std::uint8_t*& pos, const std::uint8_t* end, const DecodeParams& p,
               std::span<std::uint8_t> indices, int stride8, std::span<std::uint8_t> mask,
               int maskStride) {
  DecodeFacts facts;
  return Decompress(pos, end, p, indices, stride8, mask, maskStride, facts);
}

int Decompress(const std::uint8_t*& pos, const std::uint8_t* end, const DecodeParams& p,
               std::span<std::uint8_t> indices, int stride8, std::span<std::uint8_t> mask,
               int maskStride, DecodeFacts& facts) {
  facts = {};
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
    return kDataEnded;
  }
  const int codeSize = *pos++;
  // Quirk "code-size-above-11": codes above 12 bits do not fit the 4096-entry table; a frame
  // without pixels has nothing to decode. Either way the frame stays blank and its sub-blocks are
  // passed.
  if (codeSize > kMaxCodeSize || !hasPixels) {
    LzwBitReader reader(pos, end);
    pos = reader.SkipToTerminator();
    return kDataEnded;
  }
  // Quirk "damaged-lzw-kept": codes the table has not made yet are expanded as the algorithm
  // does; a chain that loops or data that stops ends the decoding, and the pixels written so far
  // stay (the rest keep their zeros).
  Decoder decoder(p, indices, stride8, mask, maskStride, codeSize, pos, end);
  const int result = decoder.Decode();
  facts.maskExact = decoder.MaskExact();
  pos = decoder.EndPosition();
  return result;
}

}  // namespace gif
