// Storage for objects of one size that are made and freed over and over (a
// load's frames and the layer's objects behind them, hundreds a load):
// cells carved from growing blocks and reused, kept for each thread, never
// given back. Under AddressSanitizer every cell is its own allocation, so
// that a use after free is still seen.
#pragma once

#include <algorithm>
#include <cstddef>
#include <new>

namespace gdi {

template <std::size_t Size, std::size_t Align>
class CellPool {
 public:
  static void* Allocate() {
#if defined(__SANITIZE_ADDRESS__)
    return ::operator new (Size, std::align_val_t{Align});
#else
    State& s = TheState();
    if (s.free != nullptr) {
      Cell* cell = s.free;
      s.free = cell->next;
      return cell->bytes;
    }
    if (s.next == s.end) Refill(s);
    return (s.next++)->bytes;
#endif
  }
  static void Free(void* p) noexcept {
#if defined(__SANITIZE_ADDRESS__)
    ::operator delete (p, std::align_val_t{Align});
#else
    State& s = TheState();
    auto* cell = static_cast<Cell*>(p);
    cell->next = s.free;
    s.free = cell;
#endif
  }

 private:
  union Cell {
    Cell* next;
    alignas(Align) std::byte bytes[Size];
  };
  // Plain data, so that a thread's pool costs no allocation and no exit
  // destructor of its own: its blocks are never freed (objects may go after
  // a thread's destructors have run: at exit, those of static objects) and
  // stay reachable through the chain of their first cells.
  struct State {
    Cell* free;  // cells given back
    Cell* next;  // the last block's cells never given out
    Cell* end;
    Cell* blocks;  // the last block's first cell, linking to the one before
    std::size_t lastCells;
  };
  // Blocks grow from a few cells to this many: a process that loads one
  // small file touches little.
  static constexpr std::size_t kMostCells = 64;

  static State& TheState() {
    thread_local constinit State state{};
    return state;
  }
  static void Refill(State& s) {
    const std::size_t cells = s.lastCells == 0 ? 2 : std::min(2 * s.lastCells, kMostCells);
    s.lastCells = cells;
    // Not cleared: a cell's memory is first touched when it is handed out.
    auto* block = static_cast<Cell*>(
        ::operator new ((cells + 1) * sizeof(Cell), std::align_val_t{alignof(Cell)}));
    block->next = s.blocks;
    s.blocks = block;
    s.next = block + 1;
    s.end = block + 1 + cells;
  }
};

// The pool for objects of type T.
template <class T>
using PoolOf = CellPool<sizeof(T), alignof(T)>;

// A class's own operator new and delete from its pool: a class derived
// from it, of another size, goes to the global ones.
template <class T>
void* PoolNew(std::size_t size) {
  return size == sizeof(T) ? PoolOf<T>::Allocate() : ::operator new(size);
}
template <class T>
void PoolDelete(void* p, std::size_t size) noexcept {
  if (size == sizeof(T)) {
    PoolOf<T>::Free(p);
  } else {
    ::operator delete(p);  // unsized: Clang has no sized deallocation by default
  }
}

// An allocator of single objects from their pool, for the control blocks
// of shared pointers made as often as those objects.
template <class T>
struct PoolAllocator {
  using value_type = T;
  PoolAllocator() = default;
  template <class U>
  PoolAllocator(const PoolAllocator<U>&) {}
  T* allocate(std::size_t n) {
    if (n != 1)
      return static_cast<T*>(::operator new (n * sizeof(T), std::align_val_t{alignof(T)}));
    return static_cast<T*>(PoolOf<T>::Allocate());
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (n != 1) {
      ::operator delete (p, std::align_val_t{alignof(T)});
      return;
    }
    PoolOf<T>::Free(p);
  }
  template <class U>
  bool operator==(const PoolAllocator<U>&) const {
    return true;
  }
};

}  // namespace gdi
