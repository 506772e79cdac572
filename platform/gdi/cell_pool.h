// Storage for objects of one size that are made and freed over and over (a
// load's frames and the layer's objects behind them, hundreds a load):
// cells carved from growing blocks and reused, kept for each thread, never
// given back. Under AddressSanitizer every cell is its own allocation, so
// that a use after free is still seen.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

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
  struct State {
    Cell* free = nullptr;  // cells given back
    Cell* next = nullptr;  // the last block's cells never given out
    Cell* end = nullptr;
    std::size_t lastCells = 0;
    std::vector<std::unique_ptr<Cell[]>> blocks;
  };
  // Blocks grow from a few cells to this many: a process that loads one
  // small file touches little.
  static constexpr std::size_t kMostCells = 64;

  // Made once a thread and never freed: objects may go after the thread's
  // own destructors have run (at exit, those of static objects).
  static State& TheState() {
    thread_local State* state = new State;
    return *state;
  }
  static void Refill(State& s) {
    const std::size_t cells = s.lastCells == 0 ? 2 : std::min(2 * s.lastCells, kMostCells);
    s.lastCells = cells;
    s.blocks.reserve(s.blocks.size() + 1);
    // Not cleared: a cell's memory is first touched when it is handed out.
    auto block = std::make_unique_for_overwrite<Cell[]>(cells);
    s.next = block.get();
    s.end = block.get() + cells;
    s.blocks.push_back(std::move(block));
  }
};

// The pool for objects of type T.
template <class T>
using PoolOf = CellPool<sizeof(T), alignof(T)>;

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
