// The live-memory bound. Atomic so that a buffer reserved off the GUI thread
// (should one ever be) cannot corrupt the total; the check and the update are
// one compare-and-swap, so a refused reservation changes nothing.
#include "platform/gdi/memory_budget.h"

#include <atomic>

namespace gdi {
namespace {
std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_limit{kLiveMemoryLimit};
}  // namespace

bool ReserveMemory(std::size_t bytes) {
  const std::size_t limit = g_limit.load(std::memory_order_relaxed);
  std::size_t live = g_live.load(std::memory_order_relaxed);
  do {
    // live <= limit always holds for what we reserved, but a lowered test
    // limit may be below the live total: then nothing more fits.
    if (live > limit || bytes > limit - live) return false;
  } while (!g_live.compare_exchange_weak(live, live + bytes, std::memory_order_relaxed));
  return true;
}

void ReleaseMemory(std::size_t bytes) {
  std::size_t live = g_live.load(std::memory_order_relaxed);
  std::size_t next;
  do {
    next = bytes > live ? 0 : live - bytes;  // never wraps on a mismatched release
  } while (!g_live.compare_exchange_weak(live, next, std::memory_order_relaxed));
}

std::size_t LiveMemory() {
  return g_live.load(std::memory_order_relaxed);
}

std::size_t SetMemoryLimitForTesting(std::size_t limit) {
  return g_limit.exchange(limit, std::memory_order_relaxed);
}

}  // namespace gdi
