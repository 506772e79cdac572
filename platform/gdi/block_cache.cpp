#include "platform/gdi/block_cache.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/immortal.h"

namespace gdi {

namespace {

// At most this much freed memory is kept, in blocks of at most kKeptUpTo:
// the working buffers of frames come again and again, a file-sized stream
// or a composite hardly, and the program stays resident all day.
constexpr std::size_t kCacheLimit = std::size_t{96} << 20;
constexpr std::size_t kKeptUpTo = std::size_t{8} << 20;
constexpr std::size_t kPage = 4096;
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// From here on, fresh blocks lie on huge pages where the system offers them:
// one fault per 2 MiB instead of one per 4 KiB.
constexpr std::size_t kHugeFrom = 2 * kHugePage;

std::size_t MappedBytes(std::size_t bytes) {
  const std::size_t unit = bytes >= kHugeFrom ? kHugePage : kPage;
  return (bytes + unit - 1) / unit * unit;
}

// Fresh anonymous pages: zero, and given memory only when written. Blocks
// from kHugeFrom on are aligned to 2 MiB by mapping more and cutting the
// ends off, on huge pages when `huge`.
std::uint8_t* MapBlock(std::size_t bytes, bool huge) {
  const std::size_t size = MappedBytes(bytes);
  if (bytes < kHugeFrom) {
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(p);
  }
  void* p =
      mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  auto* start = static_cast<std::uint8_t*>(p);
  const std::size_t head =
      (kHugePage - reinterpret_cast<std::uintptr_t>(start) % kHugePage) % kHugePage;
  if (head != 0) munmap(start, head);
  munmap(start + head + size, kHugePage - head);
  // Not left to the system either way: where it puts every block on huge
  // pages, a sparse picture would be resident whole again.
  madvise(start + head, size, huge ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
  return start + head;
}

void ReleaseToSystem(std::uint8_t* block, std::size_t bytes) {
  if (bytes >= kPageBlocksFrom) {
    munmap(block, MappedBytes(bytes));
  } else {
    std::free(block);
  }
}

struct Kept {
  std::uint8_t* block = nullptr;
  std::size_t bytes = 0;
};

struct Cache {
  std::array<Kept, 8> kept{};
  std::size_t total = 0;
};

Cache& TheCache() {
  static detail::Immortal<Cache> cache;
  return cache.value;
}

// Set once ZeroPages has mapped them.
std::atomic<const std::uint8_t*> g_zeroPages{nullptr};

bool AllZero(const std::uint8_t* p, std::size_t bytes) {
  std::uint64_t any = 0;
  std::size_t i = 0;
  for (; i + 64 <= bytes; i += 64) {
    std::uint64_t w[8];
    std::memcpy(w, p + i, 64);
    any |= w[0] | w[1] | w[2] | w[3] | w[4] | w[5] | w[6] | w[7];
    if (any != 0) return false;
  }
  for (; i < bytes; ++i) any |= p[i];
  return any == 0;
}

}  // namespace

std::uint8_t* AllocateBlock(std::size_t bytes, bool zeroed, bool* fresh, Writes writes) {
  if (fresh != nullptr) *fresh = false;
  if (bytes == 0) bytes = 1;
  if (bytes < kPageBlocksFrom) {
    void* p = zeroed ? std::calloc(bytes, 1) : std::malloc(bytes);
    return static_cast<std::uint8_t*>(p);
  }
  Cache& c = TheCache();
  for (Kept& k : c.kept) {
    if (k.block != nullptr && k.bytes == bytes) {
      std::uint8_t* block = k.block;
      c.total -= k.bytes;
      k = {};
      if (zeroed) std::memset(block, 0, bytes);
      return block;
    }
  }
  const bool huge = bytes >= kHugeFrom && writes == Writes::kWhole;
  std::uint8_t* block = MapBlock(bytes, huge);
  if (fresh != nullptr) *fresh = block != nullptr && !huge;
  return block;
}

void FreeBlock(std::uint8_t* block, std::size_t bytes) {
  if (block == nullptr) return;
  if (bytes == 0) bytes = 1;
  if (bytes >= kPageBlocksFrom && bytes <= kKeptUpTo) {
    Cache& c = TheCache();
    // Kept oldest first: the blocks of an earlier file's sizes give way to
    // those of the one loaded now, which would else be mapped afresh at
    // every load once the slots are full.
    const auto end = std::remove_if(c.kept.begin(), c.kept.end(),
                                    [](const Kept& k) { return k.block == nullptr; });
    std::fill(end, c.kept.end(), Kept{});
    auto used = static_cast<std::size_t>(end - c.kept.begin());
    std::size_t gone = 0;
    while (gone < used && (used - gone == c.kept.size() || c.total + bytes > kCacheLimit)) {
      ReleaseToSystem(c.kept[gone].block, c.kept[gone].bytes);
      c.total -= c.kept[gone].bytes;
      ++gone;
    }
    std::move(c.kept.begin() + static_cast<std::ptrdiff_t>(gone),
              c.kept.begin() + static_cast<std::ptrdiff_t>(used), c.kept.begin());
    used -= gone;
    std::fill(c.kept.begin() + static_cast<std::ptrdiff_t>(used), c.kept.end(), Kept{});
    if (c.total + bytes <= kCacheLimit) {
      c.kept[used] = {block, bytes};
      c.total += bytes;
      return;
    }
  }
  ReleaseToSystem(block, bytes);
}

const std::uint8_t* ZeroPages() {
  static const std::uint8_t* const pages = [] {
    void* p = mmap(nullptr, kPageBlocksFrom, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    g_zeroPages = p == MAP_FAILED ? nullptr : static_cast<const std::uint8_t*>(p);
    return g_zeroPages.load();
  }();
  return pages;
}

bool IsZeroPages(const std::uint8_t* p) {
  return p != nullptr && p == g_zeroPages.load(std::memory_order_relaxed);
}

void TrimBlockCache() {
  Cache& c = TheCache();
  for (Kept& k : c.kept) {
    if (k.block != nullptr) ReleaseToSystem(k.block, k.bytes);
    k = {};
  }
  c.total = 0;
}

void CopyIntoZeroed(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes) {
  // Page by page of the destination, from its first page boundary.
  std::size_t done = 0;
  while (done < bytes) {
    const std::size_t toPage = kPage - (reinterpret_cast<std::uintptr_t>(to + done) % kPage);
    const std::size_t n = std::min(toPage, bytes - done);
    if (!AllZero(from + done, n)) std::memcpy(to + done, from + done, n);
    done += n;
  }
}

void ReleaseZeroTail(std::uint8_t* block, std::size_t bytes) {
  if (bytes < kHugeFrom) return;
  std::size_t end = bytes;
  while (end >= 64 && AllZero(block + end - 64, 64)) end -= 64;
  while (end > 0 && block[end - 1] == 0) --end;
  // Huge-page blocks start on a page boundary: the tail from the first whole
  // page past the last non-zero byte.
  const std::size_t from = (end + kPage - 1) / kPage * kPage;
  const std::size_t mapped = MappedBytes(bytes);
  if (from >= mapped) return;
  // Kept off huge pages, or the system would fill the hole in again.
  madvise(block + from, mapped - from, MADV_NOHUGEPAGE);
  madvise(block + from, mapped - from, MADV_DONTNEED);
}

}  // namespace gdi
