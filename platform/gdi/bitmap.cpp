// Bitmaps: creation against the memory budget, deletion, direct views.
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/gdi/block_cache.h"
#include "platform/gdi/memory_budget.h"
#include "platform/gdi/objects.h"

namespace gdi::detail {

std::size_t StrideFor(int width, int bitsPerPixel) {
  if (width < 0) return 0;
  const auto w = static_cast<std::uint64_t>(width);
  const std::uint64_t stride = bitsPerPixel == 1 ? (w + 31) / 32 * 4 : w * 4;
  if (stride > std::numeric_limits<std::size_t>::max()) return 0;
  return static_cast<std::size_t>(stride);
}

HBITMAP NewBitmap(int width, int height, int bitsPerPixel, bool zeroed) {
  if (width <= 0 || height <= 0 || (bitsPerPixel != 1 && bitsPerPixel != 32)) return nullptr;
  const std::size_t stride = StrideFor(width, bitsPerPixel);
  if (stride == 0) return nullptr;
  const auto rows = static_cast<std::size_t>(height);
  if (stride > std::numeric_limits<std::size_t>::max() / rows) return nullptr;
  const std::size_t bytes = stride * rows;
  // Reserve first: a refused size costs no memory and no time.
  if (!ReserveMemory(bytes)) return nullptr;
  auto* pixels = AllocateBlock(bytes, zeroed);
  if (pixels == nullptr) {
    ReleaseMemory(bytes);
    return nullptr;
  }
  auto bitmap = std::make_unique<Bitmap>();
  bitmap->width = width;
  bitmap->height = height;
  bitmap->bitsPerPixel = bitsPerPixel;
  bitmap->stride = stride;
  bitmap->reserved = bytes;
  bitmap->pixels = PixelStorage(pixels, FreeDeleter{bytes});
  return HBITMAP(Bitmaps().Add(std::move(bitmap)));
}

}  // namespace gdi::detail

using gdi::detail::Bitmap;
using gdi::detail::DcKind;
using gdi::detail::FindBitmap;
using gdi::detail::FindDc;
using gdi::detail::NewBitmap;

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 32)) return nullptr;
  if (width < 0 || height < 0) return nullptr;
  if (width == 0 || height == 0) return NewBitmap(1, 1, 1);
  const HBITMAP handle = NewBitmap(width, height, static_cast<int>(bitsPerPixel));
  if (!handle || bits == nullptr) return handle;
  Bitmap* bitmap = FindBitmap(handle);
  const std::size_t bytes = bitmap->stride * static_cast<std::size_t>(height);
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
    bpp = selected != nullptr ? selected->bitsPerPixel : 1;
  }
  return NewBitmap(width, height, bpp);
}

BOOL DeleteObject(HBITMAP handle) {
  Bitmap* bitmap = FindBitmap(handle);
  if (bitmap == nullptr) return FALSE;
  if (bitmap->stock) return TRUE;  // harmless no-op, as the platform's
  if (bitmap->selectedInto != 0 || bitmap->surfaceUsers != 0) return FALSE;
  const std::size_t reserved = bitmap->reserved;
  gdi::detail::Bitmaps().Remove(handle.value);
  gdi::ReleaseMemory(reserved);
  return TRUE;
}

namespace gdi {

BitmapView ViewBitmap(HBITMAP handle) {
  Bitmap* bitmap = FindBitmap(handle);
  if (bitmap == nullptr) return {};
  BitmapView view;
  view.width = bitmap->width;
  view.height = bitmap->height;
  view.bitsPerPixel = bitmap->bitsPerPixel;
  view.stride = bitmap->stride;
  view.bits = bitmap->pixels.get();
  ++bitmap->version;  // the view may be written through
  return view;
}

}  // namespace gdi
