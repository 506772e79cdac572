/*
 * Couples a block with its reservation in the memory budget: the constructor takes both, moves
 * carry both, and Free returns both using the stored size.
 */
#include "platform/vcl/memory.h"

#include <new>
#include <utility>

#include "platform/gdi/block_cache.h"
#include "platform/gdi/memory_budget.h"
#include "platform/vcl/sysutils.h"

namespace vcl {

TBuffer::TBuffer(std::size_t size) {
  if (size == 0) return;
  if (!gdi::ReserveMemory(size)) throw EOutOfMemory();
  data_ = gdi::AllocateBlock(size, true);
  if (data_ == nullptr) {
    // The destructor does not run when a constructor throws, so the reservation is given back
    // here.
    gdi::ReleaseMemory(size);
    throw EOutOfMemory();
  }
  size_ = size;
}

TBuffer::~TBuffer() {
  Free();
}

TBuffer::TBuffer(TBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

TBuffer& TBuffer::operator=(TBuffer&& other) noexcept {
  if (this != &other) {
    Free();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

std::uint8_t* TBuffer::Release() {
  // Callers must read size() beforehand, because it is 0 afterwards.
  size_ = 0;
  return std::exchange(data_, nullptr);
}

void TBuffer::Free() {
  if (data_ != nullptr) {
    gdi::FreeBlock(data_, size_);
    gdi::ReleaseMemory(size_);
  }
  data_ = nullptr;
  size_ = 0;
}

}  // namespace vcl
