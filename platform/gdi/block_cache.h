// Large pixel and working blocks. Freed blocks are kept, up to a bound, and
// handed out again: a load builds frame after frame of the same size, and
// fresh memory costs the system's first-touch work on every page.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gdi {

// A block of `bytes`; zero-filled when `zeroed`. Null when the system
// refuses. The caller has reserved the bytes against the memory budget.
std::uint8_t* AllocateBlock(std::size_t bytes, bool zeroed);
// Gives a block from AllocateBlock back (null is ignored).
void FreeBlock(std::uint8_t* block, std::size_t bytes);
// Returns the kept blocks to the system.
void TrimBlockCache();

}  // namespace gdi
