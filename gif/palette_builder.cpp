#include "gif/palette_builder.h"

#include <array>
#include <bit>
#include <cstring>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gif {

namespace {

constexpr std::uint32_t kNoColor = 0xFFFFFFFF;  // above every 24-bit colour

// blue | green << 8 | red << 16 of one pixel.
std::uint32_t LoadColor(const std::uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v & 0x00FFFFFF;
  } else {
    return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
  }
}

// TColor (red in the low byte) to the pixel's layout; the top byte is dropped.
std::uint32_t PixelColor(std::uint32_t TColor) {
  return ((TColor & 0xFF) << 16) | (TColor & 0xFF00) | ((TColor >> 16) & 0xFF);
}

// True when the 8 pixels at P all have colour Color.
bool SameColor8(const std::uint8_t* P, std::uint32_t Color) {
#if defined(__SSE2__)
  const __m128i mask = _mm_set1_epi32(0x00FFFFFF);
  const __m128i want = _mm_set1_epi32(static_cast<int>(Color));
  const __m128i a = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P)), mask);
  const __m128i b = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 16)), mask);
  const __m128i eq = _mm_and_si128(_mm_cmpeq_epi32(a, want), _mm_cmpeq_epi32(b, want));
  return _mm_movemask_epi8(eq) == 0xFFFF;
#else
  std::uint32_t diff = 0;
  for (std::size_t k = 0; k < 8; ++k) diff |= LoadColor(P + 4 * k) ^ Color;
  return diff == 0;
#endif
}

class TPaletteWalk {
 public:
  explicit TPaletteWalk(TGIFEncodeState& State)
      : Hash(State.ColorLookup.Hash),
        Cache(State.ColorLookup.Cache),
        Palette(State.Palette),
        Count(State.ColorCount) {
    if (State.ColorLookup.Follows(Palette, Count)) return;
    // The writer has emptied or refilled Palette since the last frame: the
    // look-up is rebuilt from it; an earlier duplicate wins, as in a search
    // from the front.
    Hash.Clear();
    Cache.Clear();
    for (int i = 0; i < Count; ++i) {
      const TPaletteEntry& e = Palette[static_cast<std::size_t>(i)];
      const std::uint32_t c = e[2] | (std::uint32_t{e[1]} << 8) | (std::uint32_t{e[0]} << 16);
      const std::size_t s = Hash.Slot(c);
      if (!Hash.Holds(s)) Hash.Put(s, c, static_cast<std::uint8_t>(i));
    }
  }

  // Maps N pixels to indices. Returns how many were mapped: fewer than N
  // when pixel number "result" would be the 257th colour.
  std::size_t Map(const std::uint8_t* Src, std::size_t N, std::uint8_t* Dst) {
    std::size_t i = 0;
    for (; N - i >= 8; i += 8) {
      // Flat areas of drawn frames: eight pixels of the previous colour.
      if (SameColor8(Src + 4 * i, PrevColor)) {
        std::memset(Dst + i, PrevIndex, 8);
        continue;
      }
      if (!Lookup8(Src + 4 * i, Dst + i)) {
        const std::size_t done = MapEach(Src, i, i + 8, Dst);
        if (done < i + 8) return done;
      }
      PrevColor = LoadColor(Src + 4 * (i + 7));
      PrevIndex = Dst[i + 7];
    }
    return MapEach(Src, i, N, Dst);
  }

 private:
  // Eight look-ups without a branch between them; false when one of the
  // colours is not in the cache (nothing is written then).
  bool Lookup8(const std::uint8_t* Src, std::uint8_t* Dst) const {
    std::uint32_t miss = 0;
    std::array<std::uint8_t, 8> out;
    for (std::size_t k = 0; k < 8; ++k) {
      const std::uint32_t c = LoadColor(Src + 4 * k);
      const std::uint32_t e = Cache.Entry(c);
      miss |= (e & 0xFFFFFF) ^ c;
      out[k] = static_cast<std::uint8_t>(e >> 24);
    }
    if (miss != 0) return false;
    std::memcpy(Dst, out.data(), 8);
    return true;
  }

  // Pixels From..To-1 one at a time, filling the cache; returns where a
  // 257th colour stopped it, or To.
  std::size_t MapEach(const std::uint8_t* Src, std::size_t From, std::size_t To,
                      std::uint8_t* Dst) {
    for (std::size_t i = From; i < To; ++i) {
      const std::uint32_t c = LoadColor(Src + 4 * i);
      std::uint32_t index = Cache.Find(c);
      if (index == TColorCache::kMiss) {
        index = Miss(c);
        if (index == TColorCache::kMiss) return i;
      }
      Dst[i] = static_cast<std::uint8_t>(index);
      PrevColor = c;
      PrevIndex = static_cast<std::uint8_t>(index);
    }
    return To;
  }

  // A colour the cache does not hold: known to the palette or new to it.
  std::uint32_t Miss(std::uint32_t c) {
    const std::size_t s = Hash.Slot(c);
    if (!Hash.Holds(s)) {
      if (Count == 256) return TColorCache::kMiss;
      Hash.Put(s, c, static_cast<std::uint8_t>(Count));
      Palette[static_cast<std::size_t>(Count)] = {static_cast<std::uint8_t>(c >> 16),
                                                  static_cast<std::uint8_t>(c >> 8),
                                                  static_cast<std::uint8_t>(c)};
      ++Count;
    }
    Cache.Put(c, Hash.IndexAt(s));
    return Hash.IndexAt(s);
  }

  TColorHash& Hash;
  TColorCache& Cache;
  std::array<TPaletteEntry, 256>& Palette;
  int& Count;
  std::uint32_t PrevColor = kNoColor;
  std::uint8_t PrevIndex = 0;
};

struct TPass {
  int First;
  int Step;
};
constexpr std::array<TPass, 4> kInterlacePasses{{{0, 8}, {4, 8}, {2, 4}, {1, 2}}};

}  // namespace

bool BuildPalette(TGIFEncodeState& State, const TBGRXPixels& Pixels, bool Interlaced,
                  std::uint32_t TransparentColor, std::uint8_t& Status) {
  std::vector<std::uint8_t>& target = State.IndexBufs[State.CurFrame];
  if (Pixels.Width < 0 || Pixels.Height < 0)
    throw std::invalid_argument("BuildPalette: negative frame size");
  const std::size_t width = static_cast<std::size_t>(Pixels.Width);
  const std::size_t height = static_cast<std::size_t>(Pixels.Height);
  const std::size_t pixels = width * height;
  if (Pixels.Bits.size() / 4 < pixels)
    throw std::invalid_argument("BuildPalette: pixel buffer smaller than the frame");
  if (target.size() < pixels)
    throw std::invalid_argument("BuildPalette: index buffer smaller than the frame");
  if (State.ColorCount < 0 || State.ColorCount > 256)
    throw std::invalid_argument("BuildPalette: ColorCount outside 0..256");

  Status = gsPalette;
  const int countBefore = State.ColorCount;
  TPaletteWalk walk(State);
  const std::uint8_t* const bits = Pixels.Bits.data();
  std::uint8_t* const dst = target.data();
  std::size_t written = 0;
  bool complete = true;
  if (!Interlaced) {
    written = walk.Map(bits, pixels, dst);
    complete = written == pixels;
  } else {
    for (const TPass& pass : kInterlacePasses) {
      for (std::size_t y = static_cast<std::size_t>(pass.First); complete && y < height;
           y += static_cast<std::size_t>(pass.Step)) {
        const std::size_t n = walk.Map(bits + y * width * 4, width, dst + written);
        written += n;
        complete = n == width;
      }
    }
  }

  // The transparent colour counts only if a pixel walked so far has it: it
  // is new in this frame, or its older index occurs in this frame's indices.
  const std::uint32_t trans = State.ColorLookup.Hash.Find(PixelColor(TransparentColor));
  if (trans != TColorHash::kNotFound) {
    const auto index = static_cast<std::uint8_t>(trans);
    if (static_cast<int>(trans) >= countBefore ||
        (written > 0 && std::memchr(dst, index, written) != nullptr)) {
      State.TransIndex[State.CurFrame] = index;
      State.TransFound[State.CurFrame] = true;
    }
  }

  // A later frame that goes on with this palette reuses the look-up.
  State.ColorLookup.Remember(State.Palette, State.ColorCount);
  if (!complete) {
    State.ColorCount = 257;
    return false;
  }
  Status = gsOk;
  return true;
}

}  // namespace gif
