#include "platform/gdi/fresh_pages.h"

#include <sys/mman.h>

#include <algorithm>

namespace gdi::detail {
namespace {

constexpr std::size_t kPage = 4096;
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Writable memory for the pages, as a write to each would give it; on a
// system without the call the drawing faults them in as before.
#ifndef MADV_POPULATE_WRITE
constexpr int MADV_POPULATE_WRITE = 23;
#endif

void Populate(const std::uint8_t* block, std::size_t first, std::size_t count) {
  madvise(const_cast<std::uint8_t*>(block) + first * kPage, count * kPage, MADV_POPULATE_WRITE);
}

}  // namespace

void FreshPages::Start(const std::uint8_t* block, std::size_t bytes) {
  Clear();
  const std::size_t pages = (bytes + kPage - 1) / kPage;
  if (block == nullptr || pages == 0) return;
  bits_.assign((pages + 63) / 64, ~std::uint64_t{0});
  if (pages % 64 != 0) bits_.back() = (std::uint64_t{1} << (pages % 64)) - 1;
  block_ = block;
  bytes_ = bytes;
  hugeAligned_ = bytes >= 2 * kHugePage && reinterpret_cast<std::uintptr_t>(block) % kHugePage == 0;
  left_ = pages;
}

void FreshPages::UseHugePages(std::size_t from, std::size_t to) {
  // Whole 2 MiB pages only; the block's mapping runs on to one's end.
  if (to == bytes_) to = (to + kHugePage - 1) / kHugePage * kHugePage;
  const std::size_t pages = (bytes_ + kPage - 1) / kPage;
  for (std::size_t at = (from + kHugePage - 1) / kHugePage * kHugePage; at + kHugePage <= to;
       at += kHugePage) {
    // Every page of it unwritten: none has memory of its own yet.
    bool all = true;
    for (std::size_t w = at / kPage / 64; all && w < (at + kHugePage) / kPage / 64; ++w) {
      if (w >= bits_.size()) break;
      const std::uint64_t valid = w == pages / 64 && pages % 64 != 0
                                      ? (std::uint64_t{1} << (pages % 64)) - 1
                                      : ~std::uint64_t{0};
      all = (bits_[w] & valid) == valid;
    }
    if (all) madvise(const_cast<std::uint8_t*>(block_) + at, kHugePage, MADV_HUGEPAGE);
  }
}

bool FreshPages::AnyIn(std::size_t first, std::size_t last) const {
  const std::size_t end = std::min(last / 64, bits_.size() - 1);
  for (std::size_t w = first / 64; w <= end; ++w) {
    std::uint64_t word = bits_[w];
    if (w == first / 64) word &= ~std::uint64_t{0} << (first % 64);
    if (w == last / 64 && last % 64 != 63) word &= (std::uint64_t{2} << (last % 64)) - 1;
    if (word != 0) return true;
  }
  return false;
}

void FreshPages::Clear() {
  block_ = nullptr;
  bytes_ = 0;
  hugeAligned_ = false;
  bits_.clear();
  bits_.shrink_to_fit();
  left_ = 0;
}

void FreshPages::Prepare(const std::uint8_t* block, std::size_t stride, std::size_t top,
                         std::size_t bottom, std::size_t from, std::size_t to) {
  if (left_ == 0) return;
  if (block != block_) {
    Clear();
    return;
  }
  if (from >= to || top >= bottom) return;
  // Nothing unwritten from the box's first page to its last: the drawings
  // after the first few over the same place stop here.
  if (!AnyIn((top * stride + from) / kPage, ((bottom - 1) * stride + to - 1) / kPage)) return;
  // Whole rows (but for a mono row's padding): the box's bytes are one run.
  if (hugeAligned_ && from == 0 && stride - std::min(to, stride) < 4)
    UseHugePages(top * stride, bottom * stride);
  // Runs of unwritten pages, row by row; a row's pages follow the last
  // row's when the rows are close together.
  std::size_t runFirst = 0;
  std::size_t runCount = 0;
  for (std::size_t y = top; y < bottom && left_ != 0; ++y) {
    const std::size_t first = (y * stride + from) / kPage;
    const std::size_t last = (y * stride + to - 1) / kPage;
    for (std::size_t p = first; p <= last; ++p) {
      std::uint64_t& word = bits_[p / 64];
      const std::uint64_t bit = std::uint64_t{1} << (p % 64);
      if ((word & bit) == 0) continue;
      word &= ~bit;
      --left_;
      if (runCount != 0 && runFirst + runCount == p) {
        ++runCount;
        continue;
      }
      if (runCount != 0) Populate(block_, runFirst, runCount);
      runFirst = p;
      runCount = 1;
    }
  }
  if (runCount != 0) Populate(block_, runFirst, runCount);
  if (left_ == 0) Clear();
}

}  // namespace gdi::detail
