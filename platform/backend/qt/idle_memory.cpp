#include "platform/backend/qt/idle_memory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <QPixmapCache>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/gdi/block_cache.h"

#ifndef MADV_PAGEOUT
#define MADV_PAGEOUT 21
#endif

namespace qtbackend {
namespace {

struct TFileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Read-only file mappings without anonymous (copied-on-write) pages: their
// pages are the file's own, so reclaiming them loses nothing and never
// swaps. Pages that other processes map too are left where they are by the
// kernel.
void PageOutCleanFileMappings() {
  std::unique_ptr<std::FILE, TFileCloser> smaps(std::fopen("/proc/self/smaps", "re"));
  if (!smaps) return;
  char line[4096];
  std::uintptr_t start = 0;
  std::uintptr_t end = 0;
  bool candidate = false;
  while (std::fgets(line, sizeof line, smaps.get()) != nullptr) {
    unsigned long from = 0;
    unsigned long to = 0;
    char perms[5] = {};
    char path[1024] = {};
    if (std::sscanf(line, "%lx-%lx %4s %*s %*s %*s %1023s", &from, &to, perms, path) >= 3) {
      start = from;
      end = to;
      candidate = path[0] == '/' && std::strncmp(path, "/dev/", 5) != 0 &&
                  std::strncmp(path, "/SYSV", 5) != 0 && std::strncmp(path, "/memfd:", 7) != 0 &&
                  perms[1] != 'w';
      continue;
    }
    unsigned long anonymous = 0;
    if (candidate && std::sscanf(line, "Anonymous: %lu kB", &anonymous) == 1) {
      if (anonymous == 0) madvise(reinterpret_cast<void*>(start), end - start, MADV_PAGEOUT);
      candidate = false;
    }
  }
}

}  // namespace

void ReturnIdleMemory() {
  // The style's pictures of the dialog's controls: freed before the trim,
  // so that their pages go with it.
  QPixmapCache::clear();
  gdi::TrimBlockCache();
  malloc_trim(0);
  PageOutCleanFileMappings();
}

}  // namespace qtbackend
