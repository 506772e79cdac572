#include "gif/lzw_encoder.h"

#include <algorithm>
#include <array>
#include <cstring>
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

// Where the next code goes: its width and the code the next string gets.
struct TCodeSpace {
  std::uint32_t ClearCode;
  std::uint32_t InitWidth;
  std::uint32_t CodeWidth;
  // The width changes when a string's code is written while FreeCode is
  // 2^CodeWidth: below 12 bits it grows, at 12 bits the table is full.
  std::uint32_t Threshold;
  std::uint32_t FreeCode;

  std::uint32_t FirstCode() const { return ClearCode + 2; }
  void Restart() {
    CodeWidth = InitWidth;
    Threshold = 1u << InitWidth;
    FreeCode = FirstCode();
  }
};

// The strings of one index repeated: those of each index are its runs of
// length 1 .. Length, as a string is only ever made from one a shorter, so
// a run ahead at least that long is matched by Top at once, which the
// look-ups would reach one pixel at a time (flat areas of drawn frames).
struct TRuns {
  std::array<std::uint16_t, 256> Top;     // the code of the longest run
  std::array<std::uint16_t, 256> Length;  // its length
  // The run one longer than the run of a code (the state's RunNext).
  std::uint16_t* Next;

  void Restart() {
    for (std::uint32_t i = 0; i < 256; ++i) Top[i] = static_cast<std::uint16_t>(i);
    Length.fill(1);
  }
};

// Shorter runs are left to the look-ups: checking costs about as much.
constexpr std::uint32_t kShortestJump = 8;

inline std::uint64_t Load8(const std::uint8_t* P) {
  std::uint64_t w;
  std::memcpy(&w, P, 8);
  return w;
}

// How many of the N bytes at P are Value before the first that is not.
inline std::size_t RunAhead(const std::uint8_t* P, std::size_t N, std::uint8_t Value) {
  const std::uint64_t pattern = 0x0101010101010101u * Value;
  std::size_t i = 0;
  for (; i + 8 <= N; i += 8) {
    const std::uint64_t differ = Load8(P + i) ^ pattern;
    if (differ != 0) return i + static_cast<std::size_t>(__builtin_ctzll(differ)) / 8;
  }
  while (i < N && P[i] == Value) ++i;
  return i;
}

// The string that starts with index C at P (the pixel after C): the run
// strings of C as far as the pixels ahead repeat it; moves P past them.
[[gnu::noinline]] std::uint32_t FollowRun(const TRuns& Runs, std::uint32_t C,
                                          const std::uint8_t*& P, const std::uint8_t* Stop) {
  const std::uint32_t longest = Runs.Length[C];
  const std::size_t limit = std::min(static_cast<std::size_t>(Stop - P), std::size_t{longest - 1});
  const std::size_t ahead = RunAhead(P, limit, static_cast<std::uint8_t>(C));
  P += ahead;
  if (ahead == std::size_t{longest - 1}) return Runs.Top[C];
  // A shorter run: its string, one step a pixel but no look-up.
  std::uint32_t ent = C;
  for (std::size_t k = 0; k < ahead; ++k) ent = Runs.Next[ent];
  return ent;
}

// Empties the string table and writes a clear code, still in the width in
// force (12 bits when the table is full); the codes after it are InitWidth.
inline void ResetTable(TCodeSpace& Space, TLZWStringTable& Strings, TRuns& Runs,
                       TLZWCodeWriter& Out) {
  Out.PutCode(Space.ClearCode, Space.CodeWidth);
  Strings.Clear(Space.FirstCode(), Space.FreeCode);
  Runs.Restart();
  Space.Restart();
}

}  // namespace

bool EncodeFrame(TGIFEncodeState& State, TByteSink& Sink, std::uint8_t& Status) {
  const std::vector<std::uint8_t>& buf = State.IndexBufs[State.CurFrame];
  const std::size_t size = State.IndexSizes[State.CurFrame];
  int minSize = BitsNeeded(State.ColorCount);
  if (minSize == 0) {
    Status = gsNothing;
    return false;
  }
  if (minSize == 1) minSize = 2;
  if (size > buf.size()) throw std::invalid_argument("EncodeFrame: IndexSizes exceeds IndexBufs");
  const std::span<const std::uint8_t> idx(buf.data(), size);
  if (!FitsCodeSize(idx, minSize))
    throw std::invalid_argument("EncodeFrame: an index does not fit the colour count");

  TLZWEncoderState& lzw = State.Lzw;
  TLZWStringTable& strings = lzw.Strings;
  strings.Clear(lzw.LiveFirst, lzw.LiveFree);
  lzw.LiveFirst = 0;
  lzw.LiveFree = kMaxLZWCodes + 1;

  const std::uint32_t clear = 1u << minSize;
  TCodeSpace space{clear, static_cast<std::uint32_t>(minSize) + 1, 0, 0, 0};
  space.Restart();
  TLZWCodeWriter out(lzw, Sink, static_cast<std::uint8_t>(minSize));
  out.PutCode(clear, space.CodeWidth);
  if (size > 0) {
    // Locals, so that the loop keeps them in registers.
    std::uint32_t width = space.CodeWidth;
    std::uint32_t threshold = space.Threshold;
    std::uint32_t free = space.FreeCode;
    TRuns runs{{}, {}, lzw.RunNext.data()};
    runs.Restart();
    std::uint32_t ent = idx[0];
    const std::uint8_t* p = idx.data() + 1;
    const std::uint8_t* const stop = idx.data() + size;
    while (p != stop) {
      const std::uint32_t c = *p++;
      std::uint32_t slot = 0;
      const std::uint32_t code = strings.Find(ent, c, slot);
      if (code != 0) {
        ent = code;
        continue;
      }
      // The string ent + c is new: write ent, then give ent + c a code.
      out.PutCode(ent, width);
      if (free == threshold) [[unlikely]] {
        if (width < kMaxCodeWidth) {
          ++width;
          threshold <<= 1;
        } else {
          // Table full: ent + c gets no code.
          space.CodeWidth = width;
          space.FreeCode = free;
          ResetTable(space, strings, runs, out);
          width = space.CodeWidth;
          threshold = space.Threshold;
          free = space.FreeCode;
          ent = c;
          continue;
        }
      }
      strings.Add(slot, ent, c, free);
      if (ent == runs.Top[c]) [[unlikely]] {
        runs.Next[ent] = static_cast<std::uint16_t>(free);
        runs.Top[c] = static_cast<std::uint16_t>(free);
        ++runs.Length[c];
      }
      ++free;
      ent = c;
      // The string starts with c: the look-ups would follow its run strings
      // as far as the pixels ahead repeat c. Eight of them are looked at
      // first, which noisy pictures hardly ever pass.
      if (runs.Length[c] >= kShortestJump && stop - p >= 8 && Load8(p) == 0x0101010101010101u * c)
          [[unlikely]]
        ent = FollowRun(runs, c, p, stop);
    }
    out.PutCode(ent, width);
    if (free == threshold && width < kMaxCodeWidth) ++width;
    space.CodeWidth = width;
    space.FreeCode = free;
  }
  out.PutCode(clear + 1, space.CodeWidth);
  out.Finish();

  lzw.LiveFirst = space.FirstCode();
  lzw.LiveFree = space.FreeCode;
  lzw.ClearCode = static_cast<int>(clear);
  lzw.EndCode = static_cast<int>(clear + 1);
  lzw.InitWidth = static_cast<int>(space.InitWidth);
  lzw.CodeWidth = static_cast<int>(space.CodeWidth);
  lzw.FreeCode = static_cast<int>(space.FreeCode);
  return true;
}

}  // namespace gif
