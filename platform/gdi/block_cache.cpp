#include "platform/gdi/block_cache.h"

#include <sys/mman.h>

#include <array>
#include <cstdlib>
#include <cstring>

namespace gdi {

namespace {

// Below this, the allocator's own free lists serve well.
constexpr std::size_t kCachedFrom = std::size_t{256} << 10;
// At most this much freed memory is kept.
constexpr std::size_t kCacheLimit = std::size_t{96} << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

struct Kept {
  std::uint8_t* block = nullptr;
  std::size_t bytes = 0;
};

struct Cache {
  std::array<Kept, 8> kept{};
  std::size_t total = 0;
  ~Cache() {
    for (Kept& k : kept) std::free(k.block);
  }
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

}  // namespace

std::uint8_t* AllocateBlock(std::size_t bytes, bool zeroed) {
  if (bytes == 0) bytes = 1;
  if (bytes >= kCachedFrom) {
    Cache& c = TheCache();
    // The smallest kept block that fits without wasting more than half.
    Kept* best = nullptr;
    for (Kept& k : c.kept) {
      if (k.block != nullptr && k.bytes >= bytes && k.bytes - bytes <= bytes / 2 &&
          (best == nullptr || k.bytes < best->bytes))
        best = &k;
    }
    if (best != nullptr && best->bytes == bytes) {
      std::uint8_t* block = best->block;
      c.total -= best->bytes;
      *best = {};
      if (zeroed) std::memset(block, 0, bytes);
      return block;
    }
    // Large fresh blocks on huge pages where the system offers them: one
    // fault per 2 MiB instead of one per 4 KiB.
    if (bytes >= 2 * kHugePage) {
      void* p = nullptr;
      const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
      if (posix_memalign(&p, kHugePage, rounded) != 0) return nullptr;
      madvise(p, rounded, MADV_HUGEPAGE);
      if (zeroed) std::memset(p, 0, bytes);
      return static_cast<std::uint8_t*>(p);
    }
  }
  void* p = zeroed ? std::calloc(bytes, 1) : std::malloc(bytes);
  return static_cast<std::uint8_t*>(p);
}

void FreeBlock(std::uint8_t* block, std::size_t bytes) {
  if (block == nullptr) return;
  if (bytes == 0) bytes = 1;
  if (bytes >= kCachedFrom && bytes <= kCacheLimit) {
    Cache& c = TheCache();
    // Make room: the oldest kept blocks go first.
    for (Kept& k : c.kept) {
      if (c.total + bytes <= kCacheLimit) break;
      if (k.block != nullptr) {
        std::free(k.block);
        c.total -= k.bytes;
        k = {};
      }
    }
    for (Kept& k : c.kept) {
      if (k.block == nullptr && c.total + bytes <= kCacheLimit) {
        k = {block, bytes};
        c.total += bytes;
        return;
      }
    }
  }
  std::free(block);
}

void TrimBlockCache() {
  Cache& c = TheCache();
  for (Kept& k : c.kept) {
    std::free(k.block);
    k = {};
  }
  c.total = 0;
}

}  // namespace gdi
