// Internal: the GDI object tables (bitmaps, DCs, palettes) keyed by handle
// value. Handle values come from one process-wide counter and are never
// reused, so a stale handle is simply absent from its table.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "platform/gdi/cell_pool.h"
#include "platform/gdi/fresh_pages.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/immortal.h"

namespace gdi::detail {

// Gives pixel storage back to the block cache.
struct FreeDeleter {
  std::size_t bytes = 0;
  void operator()(std::uint8_t* p) const;
};
// Shared only by indexed bitmaps (TakeIndices), whose pixels are never
// written in place while shared, and by the bitmaps on the read-only zero
// pages, which are never freed.
using PixelStorage = std::shared_ptr<std::uint8_t>;
// Storage owning `bytes` of pixels from AllocateBlock (freed, also when
// this throws); its control block from a pool, as bitmaps come and go by
// the hundred.
inline PixelStorage OwnPixels(std::uint8_t* pixels, std::size_t bytes) {
  return PixelStorage(pixels, FreeDeleter{bytes}, PoolAllocator<std::uint8_t>{});
}

// The ready pixels of an indexed bitmap's 256 indices (0x00RRGGBB), shared
// by the bitmaps made with an equal one.
using ColorTable = std::array<std::uint32_t, 256>;
using SharedTable = std::shared_ptr<const ColorTable>;

// Storage formats. A colour bitmap made from a DIB of at most 8 bits keeps
// one byte a pixel and its table (kIndexed) until something draws into it;
// to every caller it is a 32-bit bitmap.
inline constexpr int kIndexed = 8;

struct Bitmap {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;      // 1, 32, or kIndexed (rows of indices into *table)
  std::size_t stride = 0;    // bytes per row (multiple of 4)
  std::size_t reserved = 0;  // bytes reserved against the memory budget
  PixelStorage pixels;
  std::uintptr_t selectedInto = 0;  // memory DC holding it (0: none)
  int surfaceUsers = 0;             // surface DCs drawing into it
  bool stock = false;               // the shared default 1 x 1 mono bitmap
  std::uint64_t version = 0;        // bumped whenever the pixels may change
  SharedTable table;                // kIndexed only
  // The version that the last copy of an indexed picture over all of it
  // left: while it is current, the next such copy takes the indices (one
  // alone does not, so a composite that full and partial frames take turns
  // in stays 32-bit). Both start at 0: a bitmap never drawn into takes them
  // at once.
  std::uint64_t wholeCopyVersion = 0;
  // The pixels' pages not written yet, while they are fresh pages (a large
  // composite): the first drawings over them prepare them (PreparePages).
  std::unique_ptr<FreshPages> fresh;

  bool Indexed() const { return bitsPerPixel == kIndexed; }
  // Still on the shared read-only zero pages (Fill::kZeroedLater).
  bool Unwritten() const;
  // The format callers see: 1 or 32.
  int Format() const { return bitsPerPixel == 1 ? 1 : 32; }

  std::uint8_t* Row(int y) { return pixels.get() + static_cast<std::size_t>(y) * stride; }
  const std::uint8_t* Row(int y) const {
    return pixels.get() + static_cast<std::size_t>(y) * stride;
  }
};

// A palette's entries, shared by the palettes made with equal ones (the
// frames of an animation mostly make the same).
using PaletteEntries = std::shared_ptr<const std::vector<PALETTEENTRY>>;
// Equal entries some palette holds now, else new ones.
PaletteEntries ShareEntries(const PALETTEENTRY* entries, std::size_t count);

struct Palette {
  PaletteEntries entries;
  long selections = 0;  // DCs it is selected into
  bool stock = false;
};

enum class DcKind { kMemory, kScreen, kSurface };

struct Dc {
  DcKind kind = DcKind::kMemory;
  HBITMAP bitmap;    // selected (memory), drawn into (surface), none (screen)
  HPALETTE palette;  // selected palette (the stock default at first)
  COLORREF textColor = 0;
  COLORREF bkColor = 0x00FFFFFF;
  int stretchMode = BLACKONWHITE;
  POINT origin;  // viewport origin: device = logical + origin
  bool clipped = false;
  RECT clip;  // device coordinates, valid when clipped
};

// A table owning objects of one kind: open addressing over the handle
// values, the objects themselves in pooled cells (cell_pool.h), so that
// adding an object allocates nothing once as many have been held (a frame
// makes a handful, and a load hundreds of frames). A
// blit looks up the same few handles call after call: the last ones found
// are kept in a small direct-mapped cache in front (handles are never
// reused, so an entry is only dropped when its object is removed).
template <class T>
class Table {
 public:
  // Destroys an object and gives its cell back.
  struct Recycle {
    void operator()(T* object) const {
      std::destroy_at(object);
      PoolOf<T>::Free(object);
    }
  };
  using Owned = std::unique_ptr<T, Recycle>;

  Table() = default;
  Table(const Table&) = delete;  // the slots own their objects
  Table& operator=(const Table&) = delete;

  // A default object to fill and Add.
  Owned New();
  std::uintptr_t Add(Owned object);
  T* Find(std::uintptr_t handle) const {
    if (handle == 0) return nullptr;
    Recent& recent = recent_[handle % kRecent];
    if (recent.handle == handle) return recent.object;
    const std::size_t i = SlotOf(handle);
    if (i == kNone) return nullptr;
    recent = {handle, slots_[i].object};
    return recent.object;
  }
  // Destroys the object (what it holds goes now) and frees its handle.
  void Remove(std::uintptr_t handle);
  std::size_t Size() const { return size_; }

 private:
  struct Recent {
    std::uintptr_t handle = 0;
    T* object = nullptr;
  };
  struct Slot {
    std::uintptr_t handle = 0;  // 0: free
    T* object = nullptr;        // owned
  };
  static constexpr std::size_t kRecent = 16;
  static constexpr std::size_t kNone = ~std::size_t{0};
  std::size_t Home(std::uintptr_t handle) const {
    // Handles come in sequence: Fibonacci hashing spreads them.
    return static_cast<std::size_t>((std::uint64_t{handle} * 0x9E3779B97F4A7C15u) >> shift_);
  }
  std::size_t SlotOf(std::uintptr_t handle) const {
    if (slots_.empty()) return kNone;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = Home(handle);; i = (i + 1) & mask) {
      if (slots_[i].handle == handle) return i;
      if (slots_[i].handle == 0) return kNone;
    }
  }
  void Place(Slot slot) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = Home(slot.handle);
    while (slots_[i].handle != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
  void Grow();

  std::vector<Slot> slots_;  // a power of two, at most half full
  unsigned shift_ = 64;
  std::size_t size_ = 0;
  mutable std::array<Recent, kRecent> recent_{};
};

// The next handle value: 1, 2, 3, ... shared by all kinds, never reused.
std::uintptr_t NextHandleValue();

template <class T>
void Table<T>::Grow() {
  std::vector<Slot> old = std::move(slots_);
  const std::size_t capacity = old.empty() ? 64 : 2 * old.size();
  slots_ = std::vector<Slot>(capacity);
  shift_ = 64 - static_cast<unsigned>(std::countr_zero(capacity));
  for (const Slot& slot : old) {
    if (slot.handle != 0) Place(slot);
  }
}

template <class T>
typename Table<T>::Owned Table<T>::New() {
  void* cell = PoolOf<T>::Allocate();
  try {
    return Owned(::new (cell) T(), Recycle{});
  } catch (...) {
    PoolOf<T>::Free(cell);
    throw;
  }
}

template <class T>
std::uintptr_t Table<T>::Add(Owned object) {
  if (2 * (size_ + 1) > slots_.size()) Grow();
  const std::uintptr_t handle = NextHandleValue();
  T* added = object.release();
  Place({handle, added});
  ++size_;
  // A new object is mostly looked up at once (selected, measured, drawn).
  recent_[handle % kRecent] = {handle, added};
  return handle;
}

template <class T>
void Table<T>::Remove(std::uintptr_t handle) {
  Recent& recent = recent_[handle % kRecent];
  if (recent.handle == handle) recent = {};
  std::size_t i = handle == 0 ? kNone : SlotOf(handle);
  if (i == kNone) return;
  // Destroyed once the table is whole again.
  const Owned gone(slots_[i].object, Recycle{});
  // Later slots of the run move back over the hole when their home is not
  // between it and them, so that every probe still reaches its object.
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t j = (i + 1) & mask; slots_[j].handle != 0; j = (j + 1) & mask) {
    const std::size_t home = Home(slots_[j].handle);
    if (((j - home) & mask) >= ((j - i) & mask)) {
      slots_[i] = slots_[j];
      i = j;
    }
  }
  slots_[i] = Slot{};
  --size_;
}

// The tables, made before any code runs (constant-initialised, so that no
// static of another file can find them unmade, and a look-up pays no guard).
extern Immortal<Table<Bitmap>> g_bitmaps;
extern Immortal<Table<Dc>> g_dcs;
extern Immortal<Table<Palette>> g_palettes;
inline Table<Bitmap>& Bitmaps() {
  return g_bitmaps.value;
}
inline Table<Dc>& Dcs() {
  return g_dcs.value;
}
inline Table<Palette>& Palettes() {
  return g_palettes.value;
}

inline Bitmap* FindBitmap(HBITMAP h) {
  return Bitmaps().Find(h.value);
}
inline Dc* FindDc(HDC h) {
  return Dcs().Find(h.value);
}
inline Palette* FindPalette(HPALETTE h) {
  return Palettes().Find(h.value);
}

// Stock objects: created on first use, never counted, never deleted.
HBITMAP StockBitmap();
HPALETTE StockPalette();

// Live counts, stock objects excluded.
long LiveBitmapCount();
long LivePaletteCount();

// How a new bitmap's pixels start.
enum class Fill {
  kZeroed,
  // Zero, and nothing allocated or touched until a drawing needs the pixels
  // (MakeDirect): a bitmap nobody draws into, or one taken over whole by a
  // copy of indices, costs no page. Colour and mono bitmaps only.
  kZeroedLater,
  kUninitialised,  // the caller overwrites every pixel at once
};

// Creates a bitmap after reserving its bytes; null on a bad size, when the
// memory bound would be passed, or when allocation fails. A kIndexed bitmap
// takes its table.
HBITMAP NewBitmap(int width, int height, int bitsPerPixel, Fill fill = Fill::kZeroed,
                  SharedTable table = nullptr);

// A bitmap around pixels from AllocateBlock whose `bytes` (its PixelBytes)
// are reserved against the memory bound already; it owns them from then on,
// also when it throws.
HBITMAP WrapPixels(int width, int height, int bitsPerPixel, std::uint8_t* pixels, std::size_t bytes,
                   SharedTable table);

// Makes `bitmap` (colour, not a surface) hold the indices of `source`'s
// pixels [sx, sx + width) x [sy, sy + height) with its table: a copy of an
// indexed picture over the whole of a bitmap writes a byte a pixel, and one
// of the whole of a picture of its size shares the picture's pixels (the
// bound counts them for each as before). False, nothing changed, when the
// memory bound or the system refuses.
bool TakeIndices(Bitmap& bitmap, const Bitmap& source, std::size_t sx, std::size_t sy);

// An equal table some bitmap holds now (the frames of an animation mostly
// share one), or null.
SharedTable FindTable(const ColorTable& table);
// A new table, counted once by the memory bound while any bitmap holds it;
// null when the bound refuses.
SharedTable MakeTable(const ColorTable& table);

// Makes the pixels writable in place: an indexed bitmap becomes a plain
// 32-bit one with the same pixels, one still on the shared zero pages gets
// zeroed pixels of its own (the version stays: no pixel changes). True when
// that is done or not needed; false, nothing changed, when the memory bound
// or the system refuses. Every drawing into a bitmap calls it first.
bool MakeDirect(Bitmap& bitmap);

// A drawing into rows [top, bottom), pixels [left, right), of a bitmap made
// direct: its fresh pages there get their memory first, in one call.
inline void PreparePages(Bitmap& bitmap, std::int64_t left, std::int64_t top, std::int64_t right,
                         std::int64_t bottom) {
  if (!bitmap.fresh) return;
  const auto bits = static_cast<std::size_t>(bitmap.bitsPerPixel);
  bitmap.fresh->Prepare(bitmap.pixels.get(), bitmap.stride, static_cast<std::size_t>(top),
                        static_cast<std::size_t>(bottom), static_cast<std::size_t>(left) * bits / 8,
                        (static_cast<std::size_t>(right) * bits + 7) / 8);
  if (!bitmap.fresh->Any()) bitmap.fresh.reset();
}

// The start of every drawing into `box` of a bitmap: made direct, its fresh
// pages there given memory, its version moved on. False as MakeDirect.
template <class TBox>
bool BeginDrawing(Bitmap& bitmap, const TBox& box) {
  if (!MakeDirect(bitmap)) return false;
  PreparePages(bitmap, box.left, box.top, box.right, box.bottom);
  ++bitmap.version;
  return true;
}

// 0x00BBGGRR -> 0x00RRGGBB.
constexpr std::uint32_t PixelFromColorRef(COLORREF c) {
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

// Bytes per row of a bitmap of that width and storage format, 0 when it
// overflows.
std::size_t StrideFor(int width, int bitsPerPixel);

}  // namespace gdi::detail
