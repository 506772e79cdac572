// Bitmaps: creation against the memory budget, deletion, direct views, and
// the turning of an indexed bitmap into a plain 32-bit one.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "platform/gdi/block_cache.h"
#include "platform/gdi/kernel_table.h"
#include "platform/gdi/kernels.h"
#include "platform/gdi/memory_budget.h"
#include "platform/gdi/objects.h"

namespace gdi::detail {

// Rows are padded to 4 bytes: a width of 33 takes (33 + 31) / 32 * 4 = 8 bytes at 1 bit, and a
// width of 5 takes 8 bytes indexed or 20 at 32 bits. The sum is done in 64 bits so that it cannot
// wrap; 0 stands for a negative width or a stride that size_t cannot hold.
std::size_t StrideFor(int width, int bitsPerPixel) {
  if (width < 0) return 0;
  const auto w = static_cast<std::uint64_t>(width);
  const std::uint64_t stride = bitsPerPixel == 1          ? (w + 31) / 32 * 4
                               : bitsPerPixel == kIndexed ? (w + 3) / 4 * 4
                                                          : w * 4;
  if (stride > std::numeric_limits<std::size_t>::max()) return 0;
  return static_cast<std::size_t>(stride);
}

namespace {

// Pixels on pages just mapped: the drawings over them prepare them.
void StartFresh(Bitmap& bitmap) {
  try {
    auto pages = std::make_unique<FreshPages>();
    pages->Start(bitmap.pixels.get(), bitmap.reserved);
    bitmap.fresh = std::move(pages);
  } catch (const std::bad_alloc&) {
    // Only a saving: the drawings fault the pages in instead.
  }
}

// Pixel bytes of a bitmap, 0 when the size is bad or overflows.
std::size_t PixelBytes(int width, int height, int bitsPerPixel) {
  if (width <= 0 || height <= 0) return 0;
  const std::size_t stride = StrideFor(width, bitsPerPixel);
  if (stride == 0) return 0;
  const auto rows = static_cast<std::size_t>(height);
  // Dividing first finds the overflow without performing it.
  if (stride > std::numeric_limits<std::size_t>::max() / rows) return 0;
  return stride * rows;
}

}  // namespace

// Compares addresses, not contents: a bitmap that was cleared to zero in its own block does not
// count.
bool Bitmap::Unwritten() const {
  return IsZeroPages(pixels.get());
}

HBITMAP NewBitmap(int width, int height, int bitsPerPixel, Fill fill, SharedTable table) {
  if (bitsPerPixel != 1 && bitsPerPixel != 32 && bitsPerPixel != kIndexed) return nullptr;
  if ((bitsPerPixel == kIndexed) != (table != nullptr)) return nullptr;
  const std::size_t bytes = PixelBytes(width, height, bitsPerPixel);
  if (bytes == 0) return nullptr;
  // Reserve first: a refused size costs no memory and no time.
  if (!ReserveMemory(bytes)) return nullptr;
  // From kPageBlocksFrom on, fresh blocks are untouched zero pages anyway.
  std::uint8_t* pixels = nullptr;
  if (fill == Fill::kZeroedLater && bitsPerPixel != kIndexed && bytes < kPageBlocksFrom)
    pixels = const_cast<std::uint8_t*>(ZeroPages());
  bool fresh = false;
  // Pictures made from a DIB are written whole; the rest are drawn into.
  const Writes writes = fill == Fill::kUninitialised || bitsPerPixel == kIndexed
                            ? Writes::kWhole
                            : Writes::kByDrawing;
  if (pixels == nullptr)
    pixels = AllocateBlock(bytes, fill != Fill::kUninitialised, &fresh, writes);
  if (pixels == nullptr) {
    ReleaseMemory(bytes);
    return nullptr;
  }
  const HBITMAP handle = WrapPixels(width, height, bitsPerPixel, pixels, bytes, std::move(table));
  // Pixels written whole at once fault in page by page as they are written.
  if (fresh && fill != Fill::kUninitialised) StartFresh(*FindBitmap(handle));
  return handle;
}

HBITMAP WrapPixels(int width, int height, int bitsPerPixel, std::uint8_t* pixels, std::size_t bytes,
                   SharedTable table) {
  PixelStorage storage = OwnPixels(pixels, bytes);
  try {
    auto bitmap = Bitmaps().New();
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bitsPerPixel = bitsPerPixel;
    bitmap->stride = StrideFor(width, bitsPerPixel);
    bitmap->reserved = bytes;
    bitmap->pixels = std::move(storage);
    bitmap->table = std::move(table);
    return HBITMAP(Bitmaps().Add(std::move(bitmap)));
  } catch (...) {
    ReleaseMemory(bytes);
    throw;
  }
}

namespace {
// The last tables made; a table goes when its last bitmap does.
std::array<std::weak_ptr<const ColorTable>, 4> g_recentTables;
// Runs on without reset and is taken modulo 4: the fifth table made replaces the entry of the
// first, which lives on in its bitmaps but is no longer found.
std::size_t g_nextTable = 0;
}  // namespace

// Matches by content, so equal palettes can share one table. lock() also keeps the match alive
// until the caller has it.
SharedTable FindTable(const ColorTable& table) {
  for (const auto& recent : g_recentTables) {
    SharedTable held = recent.lock();
    if (held && *held == table) return held;
  }
  return nullptr;
}

// Does no lookup itself: without a FindTable first, an equal table is stored and reserved twice.
// The deleter returns the reservation when the last owner lets go, and the recent list holds weak
// pointers so that it never counts as one.
SharedTable MakeTable(const ColorTable& table) {
  if (!ReserveMemory(sizeof(ColorTable))) return nullptr;
  SharedTable made(new ColorTable(table), [](const ColorTable* t) {
    delete t;
    ReleaseMemory(sizeof(ColorTable));
  });
  g_recentTables[g_nextTable++ % g_recentTables.size()] = made;
  return made;
}

bool MakeDirect(Bitmap& bitmap) {
  if (bitmap.Unwritten()) {
    // Reserved when it was made.
    bool fresh = false;
    auto* pixels = AllocateBlock(bitmap.reserved, true, &fresh, Writes::kByDrawing);
    if (pixels == nullptr) return false;
    bitmap.pixels = OwnPixels(pixels, bitmap.reserved);
    if (fresh) StartFresh(bitmap);
    return true;
  }
  if (!bitmap.Indexed()) return true;
  const std::size_t bytes = PixelBytes(bitmap.width, bitmap.height, 32);
  if (bytes == 0 || !ReserveMemory(bytes)) return false;
  auto* pixels = AllocateBlock(bytes, false);
  if (pixels == nullptr) {
    ReleaseMemory(bytes);
    return false;
  }
  const auto width = static_cast<std::size_t>(bitmap.width);
  const std::uint32_t* lut = bitmap.table->data();
  const std::size_t all = width * static_cast<std::size_t>(bitmap.height);
  // Rows without padding are looked up as one.
  const kernels::IndexLookup lookup(lut, bitmap.stride == width ? all : width, all);
  if (bitmap.stride == width) {
    lookup.Row(reinterpret_cast<std::uint32_t*>(pixels), bitmap.pixels.get(), all);
  } else {
    for (int y = 0; y < bitmap.height; ++y) {
      lookup.Row(reinterpret_cast<std::uint32_t*>(pixels) + width * y, bitmap.Row(y), width);
    }
  }
  const std::size_t old = bitmap.reserved;
  bitmap.pixels = OwnPixels(pixels, bytes);
  bitmap.table.reset();
  bitmap.bitsPerPixel = 32;
  bitmap.stride = width * 4;
  bitmap.reserved = bytes;
  ReleaseMemory(old);
  return true;
}

bool TakeIndices(Bitmap& bitmap, const Bitmap& source, std::size_t sx, std::size_t sy) {
  const std::size_t stride = StrideFor(bitmap.width, kIndexed);
  const std::size_t bytes = PixelBytes(bitmap.width, bitmap.height, kIndexed);
  if (bytes == 0) return false;
  // Indexed already at this size, the composite of the last frame, keeps
  // its reservation.
  const bool reserve = !bitmap.Indexed();
  const bool whole =
      sx == 0 && sy == 0 && source.width == bitmap.width && source.height == bitmap.height;
  // Shared indices allocate nothing: they take the place of the 32-bit
  // pixels in the count, so that a picture near the bound is not copied at
  // 32 bits instead (a composite four times the size of its one frame).
  const std::size_t extra = whole ? bytes - std::min(bytes, bitmap.reserved) : bytes;
  if (reserve && !ReserveMemory(extra)) return false;
  PixelStorage fresh;  // null: the rows go in place
  if (whole) {
    fresh = source.pixels;
  } else if (reserve || bitmap.pixels.use_count() > 1) {
    fresh = OwnPixels(AllocateBlock(bytes, false), bytes);
    if (!fresh) {
      if (reserve) ReleaseMemory(extra);
      return false;
    }
  }
  if (!whole) {
    std::uint8_t* to = fresh ? fresh.get() : bitmap.pixels.get();
    const auto width = static_cast<std::size_t>(bitmap.width);
    for (int y = 0; y < bitmap.height; ++y) {
      std::memcpy(to + stride * static_cast<std::size_t>(y),
                  source.Row(static_cast<int>(sy) + y) + sx, width);
    }
  }
  if (fresh) bitmap.pixels = std::move(fresh);
  if (reserve) {
    ReleaseMemory(bitmap.reserved - (bytes - extra));
    bitmap.reserved = bytes;
    bitmap.stride = stride;
    bitmap.bitsPerPixel = kIndexed;
  }
  bitmap.table = source.table;
  return true;
}

}  // namespace gdi::detail

using gdi::detail::Bitmap;
using gdi::detail::DcKind;
using gdi::detail::Fill;
using gdi::detail::FindBitmap;
using gdi::detail::FindDc;
using gdi::detail::NewBitmap;

// `bits` must hold height rows at this library's own stride: 33 x 2 monochrome reads 16 bytes.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 32)) return nullptr;
  if (width < 0 || height < 0) return nullptr;
  if (width == 0 || height == 0) return NewBitmap(1, 1, 1);
  const HBITMAP handle = NewBitmap(width, height, static_cast<int>(bitsPerPixel),
                                   bits == nullptr ? Fill::kZeroedLater : Fill::kUninitialised);
  if (!handle || bits == nullptr) return handle;
  Bitmap* bitmap = FindBitmap(handle);
  const std::size_t bytes = bitmap->stride * static_cast<std::size_t>(height);
  // Writing directly is allowed because given bits ask for kUninitialised, which never yields the
  // shared zero pages.
  std::memcpy(bitmap->pixels.get(), bits, bytes);
  if (bitsPerPixel == 32) {
    // Colour pixels keep their top byte 0.
    auto* p = reinterpret_cast<std::uint32_t*>(bitmap->pixels.get());
    const std::size_t n = bytes / 4;
    for (std::size_t i = 0; i < n; ++i) p[i] &= 0x00FFFFFFu;
  }
  return handle;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  const auto* d = FindDc(dc);
  if (d == nullptr || width < 0 || height < 0) return nullptr;
  if (width == 0 || height == 0) return NewBitmap(1, 1, 1);
  int bpp = 32;
  if (d->kind == DcKind::kMemory) {
    const Bitmap* selected = FindBitmap(d->bitmap);
    // Format() reports an indexed bitmap as 32; its bitsPerPixel would be kIndexed, which
    // NewBitmap refuses without a table.
    bpp = selected != nullptr ? selected->Format() : 1;
  }
  return NewBitmap(width, height, bpp, Fill::kZeroedLater);
}

BOOL DeleteObject(HBITMAP handle) {
  Bitmap* bitmap = FindBitmap(handle);
  if (bitmap == nullptr) return FALSE;
  if (bitmap->stock) return TRUE;  // harmless no-op, as the platform's
  if (bitmap->selectedInto != 0 || bitmap->surfaceUsers != 0) return FALSE;
  // Read before Remove, which may destroy the bitmap.
  const std::size_t reserved = bitmap->reserved;
  gdi::detail::Bitmaps().Remove(handle.value);
  gdi::ReleaseMemory(reserved);
  return TRUE;
}

namespace gdi {

// The bits pointer holds only while the bitmap keeps this block: deletion ends that, and so can a
// later whole copy through TakeIndices.
BitmapView ViewBitmap(HBITMAP handle) {
  Bitmap* bitmap = FindBitmap(handle);
  if (bitmap == nullptr || !gdi::detail::MakeDirect(*bitmap)) return {};
  BitmapView view;
  view.width = bitmap->width;
  view.height = bitmap->height;
  view.bitsPerPixel = bitmap->bitsPerPixel;
  view.stride = bitmap->stride;
  view.bits = bitmap->pixels.get();
  ++bitmap->version;  // the view may be written through
  return view;
}

std::uint64_t BitmapBytes(BitmapKind kind, std::int64_t width, std::int64_t height) {
  if (width < 0 || height < 0) return 0;
  // A side of 0 makes a 1 x 1 monochrome bitmap.
  if (width == 0 || height == 0) return 4;
  // With both sides below 2^31, w * 4 * h stays below 2^64, so the products that follow cannot
  // wrap.
  constexpr std::int64_t kSide = std::numeric_limits<int>::max();
  if (width > kSide || height > kSide) return std::numeric_limits<std::uint64_t>::max();
  const auto w = static_cast<std::uint64_t>(width);
  const auto h = static_cast<std::uint64_t>(height);
  switch (kind) {
    case BitmapKind::kMonochrome:
      return (w + 31) / 32 * 4 * h;
    case BitmapKind::kIndexedDib:
      // At most: the table may be shared, and a picture so small that its
      // 32-bit pixels take no more is kept plain.
      return std::min((w + 3) / 4 * 4 * h + sizeof(detail::ColorTable), w * 4 * h);
    case BitmapKind::kColor:
      break;
  }
  return w * 4 * h;
}

}  // namespace gdi
