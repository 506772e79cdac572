// Large pixel and working blocks. Freed blocks are kept, up to a bound, and
// handed out again: a load builds frame after frame of the same size, and
// fresh memory costs the system's first-touch work on every page.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gdi {

// Blocks from this size on are whole pages of their own, fresh ones mapped
// only as they are first written: a zero-filled block that nobody writes
// costs no memory, and reading it touches none.
inline constexpr std::size_t kPageBlocksFrom = std::size_t{256} << 10;

// How a block's pages get written: all of them at once (a decoder's buffer,
// a picture converted whole), or where drawings fall (a composite, a
// save-under), which may be a pixel in every row.
enum class Writes { kWhole, kByDrawing };

// A block of `bytes`; zero-filled when `zeroed`. Null when the system
// refuses. The caller has reserved the bytes against the memory budget.
// Fresh blocks written whole lie on huge pages from 4 MiB on; those written
// by drawing do not, since one byte in each 2 MiB would make all of it
// resident. `fresh`, when given, tells whether the block is pages of
// normal size mapped just now, none of them written yet.
std::uint8_t* AllocateBlock(std::size_t bytes, bool zeroed, bool* fresh = nullptr,
                            Writes writes = Writes::kWhole);
// Gives a block from AllocateBlock back (null is ignored).
void FreeBlock(std::uint8_t* block, std::size_t bytes);
// Returns the kept blocks to the system.
void TrimBlockCache();

// Read-only zero pages, kPageBlocksFrom bytes (null when the system refuses):
// the pixels of a zero-filled bitmap nobody has drawn into yet, which reading
// maps no memory for. Writing them faults.
const std::uint8_t* ZeroPages();
// Whether `p` is those pages (without making them).
bool IsZeroPages(const std::uint8_t* p);

// Copies `bytes` from `from` into a zero-filled block at `to`, leaving out the
// pages of `to` whose source bytes are all zero, so that they stay unmapped.
void CopyIntoZeroed(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes);

// A block on huge pages gives back the pages past its last non-zero byte
// (they read as zero again): one byte written there made 2 MiB resident, so
// a frame whose data stopped early would hold far more than it decoded.
void ReleaseZeroTail(std::uint8_t* block, std::size_t bytes);

}  // namespace gdi
