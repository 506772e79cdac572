// The object tables, the handle counter and the stock objects.
#include "platform/gdi/objects.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/gdi/block_cache.h"
#include "platform/gdi/immortal.h"

namespace gdi::detail {

// Runs when the last PixelStorage sharing the block goes. The size travels in the deleter because
// FreeBlock needs it and the pointer alone does not tell it.
void FreeDeleter::operator()(std::uint8_t* p) const {
  if (IsZeroPages(p)) return;  // shared, never freed
  FreeBlock(p, bytes);
}

namespace {
// These flags let the live counts leave out a stock object without calling its getter, which would
// create it.
bool g_stockBitmapCreated = false;
bool g_stockPaletteCreated = false;
}  // namespace

std::uintptr_t NextHandleValue() {
  // Incremented before it is returned, so the first handle is 1 and 0 stays free to mean no handle
  // or an empty slot.
  static std::uintptr_t next = 0;
  return ++next;
}

constinit Immortal<Table<Bitmap>> g_bitmaps;
constinit Immortal<Table<Dc>> g_dcs;
constinit Immortal<Table<Palette>> g_palettes;

// One mono pixel still takes a 4-byte row, since strides are multiples of 4.
HBITMAP StockBitmap() {
  static const HBITMAP stock = [] {
    auto bitmap = Bitmaps().New();
    bitmap->width = 1;
    bitmap->height = 1;
    bitmap->bitsPerPixel = 1;
    bitmap->stride = 4;
    bitmap->pixels = OwnPixels(AllocateBlock(4, true), 4);
    bitmap->stock = true;
    g_stockBitmapCreated = true;
    return HBITMAP(Bitmaps().Add(std::move(bitmap)));
  }();
  return stock;
}

HPALETTE StockPalette() {
  static const HPALETTE stock = [] {
    // The 20 static colours of the platform's default palette, made in one
    // go: the first DC of a process makes it.
    static constexpr PALETTEENTRY kColors[20] = {
        {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},
        {0, 0, 128, 0},     {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0},
        {192, 220, 192, 0}, {166, 202, 240, 0}, {255, 251, 240, 0}, {160, 160, 164, 0},
        {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
        {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0}};
    auto palette = Palettes().New();
    // Made without ShareEntries, so these entries are not among the recent ones: a palette created
    // later with the same 20 colours gets its own vector.
    palette->entries =
        std::make_shared<const std::vector<PALETTEENTRY>>(std::begin(kColors), std::end(kColors));
    palette->stock = true;
    g_stockPaletteCreated = true;
    return HPALETTE(Palettes().Add(std::move(palette)));
  }();
  return stock;
}

namespace {
// The last entries made; they go with the last palette holding them.
std::array<std::weak_ptr<const std::vector<PALETTEENTRY>>, 4> g_recentEntries;
// Counts up without resetting; taken modulo 4 it picks the slot to overwrite, so the fifth vector
// made (counter 4) replaces the one in slot 0.
std::size_t g_nextEntries = 0;
}  // namespace

PaletteEntries ShareEntries(const PALETTEENTRY* entries, std::size_t count) {
  const auto equal = [&](const std::vector<PALETTEENTRY>& held) {
    // The size test comes first, so memcmp never reads past the held entries. All bytes count:
    // equal colours with different flags are not shared.
    return held.size() == count &&
           std::memcmp(held.data(), entries, count * sizeof(PALETTEENTRY)) == 0;
  };
  for (const auto& recent : g_recentEntries) {
    // The lock keeps the vector alive from the comparison to the return; an expired slot gives
    // null and is passed over.
    PaletteEntries held = recent.lock();
    if (held && equal(*held)) return held;
  }
  auto made = std::make_shared<const std::vector<PALETTEENTRY>>(entries, entries + count);
  g_recentEntries[g_nextEntries++ % g_recentEntries.size()] = made;
  return made;
}

// With the stock bitmap and three others in the table, Size() is 4 and the result 3.
long LiveBitmapCount() {
  return static_cast<long>(Bitmaps().Size()) - (g_stockBitmapCreated ? 1 : 0);
}

long LivePaletteCount() {
  return static_cast<long>(Palettes().Size()) - (g_stockPaletteCreated ? 1 : 0);
}

}  // namespace gdi::detail

namespace gdi {

BitmapState GetBitmapState(HBITMAP handle) {
  const detail::Bitmap* bitmap = detail::FindBitmap(handle);
  if (bitmap == nullptr) return {};
  return {bitmap->width, bitmap->height, bitmap->Format(), bitmap->version};
}

bool HoldsIndices(HBITMAP handle) {
  const detail::Bitmap* bitmap = detail::FindBitmap(handle);
  return bitmap != nullptr && bitmap->Indexed();
}

// An indexed bitmap is converted for good here, so HoldsIndices is false for it afterwards. The
// view borrows the pixels and does not keep them alive.
BitmapReadView ReadBitmapView(HBITMAP handle) {
  detail::Bitmap* bitmap = detail::FindBitmap(handle);
  // The pixels stay what they were, so the version does too.
  if (bitmap == nullptr || !detail::MakeDirect(*bitmap)) return {};
  // Read after MakeDirect, which may have replaced the depth, stride and pixels.
  return {bitmap->width, bitmap->height, bitmap->bitsPerPixel, bitmap->stride,
          bitmap->pixels.get()};
}

}  // namespace gdi
