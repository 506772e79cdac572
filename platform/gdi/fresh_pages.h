// Internal: the pages of a freshly mapped pixel block that nothing has
// written yet. A drawing that reads its destination (an AND, an XOR) first
// maps the system's zero page there, then faults again to write it: two
// faults a page. Given their memory for writing in one call before the
// drawing, the pages under a box cost neither. A block of whole 2 MiB pages
// (the block cache maps drawn-into blocks of 4 MiB and more so, off huge
// pages) gets huge pages where a drawing covers whole rows over a 2 MiB
// page none of whose pages is written yet: dense drawings keep one fault
// per 2 MiB, sparse ones stay sparse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gdi::detail {

class FreshPages {
 public:
  // Every page of `block` (page-aligned, `bytes` long) unwritten.
  void Start(const std::uint8_t* block, std::size_t bytes);
  // Makes the pages under bytes [from, to) of rows [top, bottom) (rows of
  // `stride` bytes from `block`) writable memory, those still unwritten in
  // one call a run. Nothing when `block` is no longer the one started (the
  // pixels were replaced) or every page has been prepared.
  void Prepare(const std::uint8_t* block, std::size_t stride, std::size_t top, std::size_t bottom,
               std::size_t from, std::size_t to);
  bool Any() const { return left_ != 0; }

 private:
  void Clear();
  // Whether any of pages first .. last is unwritten.
  bool AnyIn(std::size_t first, std::size_t last) const;
  // Marks the unwritten 2 MiB pages wholly in bytes [from, to) for huge
  // pages.
  void UseHugePages(std::size_t from, std::size_t to);
  const std::uint8_t* block_ = nullptr;
  std::size_t bytes_ = 0;
  bool hugeAligned_ = false;
  std::vector<std::uint64_t> bits_;  // a set bit: that page is unwritten
  std::size_t left_ = 0;
};

}  // namespace gdi::detail
