#include "gif/lzw_encoder.h"

#include <span>
#include <stdexcept>

#include "gif/lzw_code_writer.h"

namespace gif {

int BitsNeeded(int Count) {
  if (Count < 0 || Count > 256) return 0;
  int bits = 1;
  while ((1 << bits) < Count) ++bits;
  return bits;
}

namespace {

// True when every index fits in Bits bits; an OR over the buffer vectorises.
bool FitsCodeSize(std::span<const std::uint8_t> Indices, int Bits) {
  std::uint8_t all = 0;
  for (std::uint8_t b : Indices) all |= b;
  return (all >> Bits) == 0;
}

}  // namespace

bool EncodeFrame(TGIFEncodeState& State, TByteSink& Sink, std::uint8_t& Status) {
  const std::vector<std::uint8_t>& buf = State.IndexBufs[State.CurFrame];
  const std::size_t size = State.IndexSizes[State.CurFrame];
  int minSize = BitsNeeded(State.ColorCount);
  if (minSize == 0) {
    Status = 1;
    return false;
  }
  if (minSize == 1) minSize = 2;
  if (size > buf.size()) throw std::invalid_argument("EncodeFrame: IndexSizes exceeds IndexBufs");
  const std::span<const std::uint8_t> idx(buf.data(), size);
  if (!FitsCodeSize(idx, minSize))
    throw std::invalid_argument("EncodeFrame: an index does not fit the colour count");

  TLZWEncoderState& lzw = State.Lzw;
  const std::size_t tableSize = std::size_t{kMaxLZWCodes} << minSize;
  if (lzw.Strings.size() < tableSize) lzw.Strings.assign(tableSize, 0);
  lzw.SuffixBits = minSize;

  const std::uint32_t clear = 1u << minSize;
  const std::uint32_t end = clear + 1;
  const std::uint32_t first = clear + 2;
  const std::uint32_t init = static_cast<std::uint32_t>(minSize) + 1;
  // Codes below the first string code never name a table entry.
  for (std::uint32_t c = 0; c < first; ++c) lzw.StringKeys[c] = 0xFFFFFFFF;

  std::uint16_t* const strings = lzw.Strings.data();
  std::uint32_t* const keys = lzw.StringKeys.data();
  const std::uint32_t sb = static_cast<std::uint32_t>(minSize);
  std::uint32_t width = init;
  std::uint32_t maxCode = (1u << init) - 1;
  std::uint32_t free = first;

  TLZWCodeWriter out(lzw, Sink, static_cast<std::uint8_t>(minSize));
  out.PutCode(clear, width);
  if (size > 0) {
    std::uint32_t ent = idx[0];
    for (std::size_t i = 1; i < size; ++i) {
      const std::uint32_t c = idx[i];
      const std::uint32_t slot = ent << sb | c;
      const std::uint32_t code = strings[slot];
      if (code < free && keys[code] == slot) {
        ent = code;
        continue;
      }
      out.PutCode(ent, width);
      // Widen once the code just written left no room for the next one.
      if (free > maxCode) {
        ++width;
        maxCode = width == kMaxCodeWidth ? kMaxLZWCodes : (1u << width) - 1;
      }
      ent = c;
      if (free >= kMaxLZWCodes) {
        // Table full: the string gets no code; a clear in 12 bits restarts.
        out.PutCode(clear, width);
        free = first;
        width = init;
        maxCode = (1u << init) - 1;
      } else {
        strings[slot] = static_cast<std::uint16_t>(free);
        keys[free] = slot;
        ++free;
      }
    }
    out.PutCode(ent, width);
    if (free > maxCode) {
      ++width;
      maxCode = width == kMaxCodeWidth ? kMaxLZWCodes : (1u << width) - 1;
    }
  }
  out.PutCode(end, width);
  out.Finish();

  lzw.ClearCode = static_cast<int>(clear);
  lzw.EndCode = static_cast<int>(end);
  lzw.InitWidth = static_cast<int>(init);
  lzw.CodeWidth = static_cast<int>(width);
  lzw.FreeCode = static_cast<int>(free);
  return true;
}

}  // namespace gif
