// Colour to palette index, for the exact palette of at most 256 entries.
// Colours are as a pixel holds them: blue | green << 8 | red << 16.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace gif {

using TPaletteEntry = std::array<std::uint8_t, 3>;  // red, green, blue

// The exact map: open addressing on the 24-bit colour. The palette itself
// keeps the order; this only answers "which entry". Clearing visits only
// the slots in use, so that small frames pay for their own colours only.
class TColorHash {
 public:
  static constexpr std::uint32_t kNotFound = 0xFFFFFFFF;

  void Clear() {
    for (std::size_t i = 0; i < UsedCount; ++i) Keys[Used[i]] = 0;
    UsedCount = 0;
  }

  // The slot where Color lives, or the empty slot where it would go.
  std::size_t Slot(std::uint32_t Color) const {
    const std::uint32_t key = Color | kUsed;
    std::size_t s = Hash(Color);
    while (Keys[s] != key && Keys[s] != 0) s = (s + 1) & kMask;
    return s;
  }
  bool Holds(std::size_t slot) const { return Keys[slot] != 0; }
  std::uint8_t IndexAt(std::size_t slot) const { return Index[slot]; }
  // Slot must be empty, and fewer than 256 colours held.
  void Put(std::size_t slot, std::uint32_t Color, std::uint8_t index) {
    Keys[slot] = Color | kUsed;
    Index[slot] = index;
    Used[UsedCount++] = static_cast<std::uint16_t>(slot);
  }
  std::size_t Size() const { return UsedCount; }

  std::uint32_t Find(std::uint32_t Color) const {
    const std::size_t s = Slot(Color);
    return Holds(s) ? Index[s] : kNotFound;
  }

 private:
  static constexpr std::size_t kSize = 1024;  // 256 colours at most
  static constexpr std::size_t kMask = kSize - 1;
  static constexpr std::uint32_t kUsed = 0x01000000;

  static std::size_t Hash(std::uint32_t Color) { return (Color * 0x9E3779B1u) >> (32 - 10); }

  std::array<std::uint32_t, kSize> Keys{};
  std::array<std::uint8_t, kSize> Index{};
  std::array<std::uint16_t, 256> Used{};
  std::size_t UsedCount = 0;
};

// A two-way cache in front of TColorHash for the per-pixel look-up: one
// cache line, no probing, no branch but hit or miss. An entry is
// index << 24 | colour; free entries hold a colour that cannot belong to
// their bucket, so they never hit.
class TColorCache {
 public:
  static constexpr std::uint32_t kMiss = 0xFFFFFFFF;

  TColorCache() { ClearAll(); }

  void Clear() {
    if (TouchedCount > Touched.size()) {
      ClearAll();
      return;
    }
    for (std::size_t i = 0; i < TouchedCount; ++i) {
      const std::size_t b = Touched[i];
      Entries[2 * b] = Entries[2 * b + 1] = Free(b);
    }
    TouchedCount = 0;
  }

  // The entry of Color's bucket that holds it, if one does: the caller
  // checks the colour part, so that a run of look-ups has no branch.
  std::uint32_t Entry(std::uint32_t Color) const {
    const std::size_t b = 2 * Bucket(Color);
    const std::uint32_t e0 = Entries[b];
    const std::uint32_t e1 = Entries[b + 1];
    return (e0 & 0xFFFFFF) == Color ? e0 : e1;
  }

  std::uint32_t Find(std::uint32_t Color) const {
    const std::uint32_t e = Entry(Color);
    return (e & 0xFFFFFF) == Color ? e >> 24 : kMiss;
  }

  // The newest colour of a bucket goes first; the older one moves over.
  void Put(std::uint32_t Color, std::uint8_t index) {
    const std::size_t b = Bucket(Color);
    Entries[2 * b + 1] = Entries[2 * b];
    Entries[2 * b] = std::uint32_t{index} << 24 | Color;
    if (TouchedCount < Touched.size()) Touched[TouchedCount] = static_cast<std::uint16_t>(b);
    ++TouchedCount;
  }

 private:
  static constexpr std::size_t kBuckets = 2048;
  static constexpr std::uint32_t kFreeA = 0x000000;
  static constexpr std::uint32_t kFreeB = 0x000001;  // in another bucket than kFreeA

  static std::size_t Bucket(std::uint32_t Color) { return (Color * 0x9E3779B1u) >> (32 - 11); }
  static_assert(((kFreeA * 0x9E3779B1u) >> 21) != ((kFreeB * 0x9E3779B1u) >> 21));
  static std::uint32_t Free(std::size_t b) { return b == Bucket(kFreeA) ? kFreeB : kFreeA; }

  void ClearAll() {
    Entries.fill(kFreeA);
    const std::size_t b = 2 * Bucket(kFreeA);
    Entries[b] = Entries[b + 1] = kFreeB;
    TouchedCount = 0;
  }

  std::array<std::uint32_t, 2 * kBuckets> Entries{};
  std::array<std::uint16_t, 1024> Touched{};  // buckets written since the last clear
  std::size_t TouchedCount = 0;
};

// Both look-ups, and the palette they were last left in step with: a frame
// that continues the previous frame's palette (one palette for all frames)
// starts from them as they are.
class TColorLookup {
 public:
  TColorHash Hash;
  TColorCache Cache;

  bool Follows(const std::array<TPaletteEntry, 256>& Palette, int Count) const {
    return Count == SourceCount &&
           std::memcmp(Palette.data(), Source.data(), static_cast<std::size_t>(Count) * 3) == 0;
  }
  void Remember(const std::array<TPaletteEntry, 256>& Palette, int Count) {
    SourceCount = Count;
    std::memcpy(Source.data(), Palette.data(), static_cast<std::size_t>(Count) * 3);
  }

 private:
  int SourceCount = -1;
  std::array<TPaletteEntry, 256> Source{};
};

}  // namespace gif
