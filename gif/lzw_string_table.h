// The LZW encoder's string table: open addressing on a string's key
// (prefix code << 8 | last index). A slot holds only the code; the key sits
// in StringKeys[code]. At most 3,838 strings live in 65,536 slots, so nearly
// every look-up takes one probe: on this loop, probes cost more than the
// table's size in cache.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace gif {

inline constexpr int kMaxLZWCodes = 4096;

class TLZWStringTable {
 public:
  static constexpr std::size_t kSlots = 65536;

  static std::uint32_t Key(std::uint32_t Prefix, std::uint32_t Index) {
    return Prefix << 8 | Index;
  }

  // The code of string Prefix + Index, or 0 when there is none; Slot is
  // then where it would go. Prefix codes spread 16 slots apart, and the
  // index's scramble is off the critical path of the look-up chain.
  std::uint32_t Find(std::uint32_t Prefix, std::uint32_t Index, std::uint32_t& Slot) const {
    const std::uint32_t key = Key(Prefix, Index);
    std::uint32_t h = ((Prefix << 4) ^ (Index * 0x9E37u)) & kMask;
    std::uint32_t code = Slots[h];
    while (code != 0 && StringKeys[code] != key) {
      h = (h + 1) & kMask;
      code = Slots[h];
    }
    Slot = h;
    return code;
  }

  void Add(std::uint32_t Slot, std::uint32_t Prefix, std::uint32_t Index, std::uint32_t Code) {
    Slots[Slot] = static_cast<std::uint16_t>(Code);
    StringKeys[Code] = Key(Prefix, Index);
  }

  // Empties the table that holds codes First..Free-1. A table of many
  // strings is wiped whole; a few (a small frame) are found and removed one
  // by one, newest first, so that each one's probe path is still intact.
  void Clear(std::uint32_t First, std::uint32_t Free) {
    if (Free - First > kSlots / 128) {
      Slots.fill(0);
      return;
    }
    for (std::uint32_t code = Free; code-- > First;) {
      const std::uint32_t key = StringKeys[code];
      std::uint32_t slot = 0;
      Find(key >> 8, key & 0xFF, slot);
      Slots[slot] = 0;
    }
  }

 private:
  static constexpr std::uint32_t kMask = kSlots - 1;

  std::array<std::uint16_t, kSlots> Slots{};  // 0: empty; string codes start at 6
  std::array<std::uint32_t, kMaxLZWCodes> StringKeys{};
};

}  // namespace gif
