// Logical palettes. The display is true colour: realising a palette never
// changes a pixel, so palettes are kept only for their entries and for the
// selection rules (a selected palette cannot be deleted).
#include <cstddef>
#include <cstring>

#include "platform/gdi/objects.h"

using gdi::detail::Dc;
using gdi::detail::FindDc;
using gdi::detail::FindPalette;
using gdi::detail::Palette;

HPALETTE CreatePalette(const LOGPALETTE* logical) {
  if (logical == nullptr || logical->palNumEntries == 0) return nullptr;
  auto palette = gdi::detail::Palettes().New();
  // palPalEntry holds palNumEntries entries (the block is longer than the
  // declared one entry), so read it through a byte pointer.
  const auto* first = reinterpret_cast<const BYTE*>(logical) + offsetof(LOGPALETTE, palPalEntry);
  palette->entries = gdi::detail::ShareEntries(reinterpret_cast<const PALETTEENTRY*>(first),
                                               logical->palNumEntries);
  return HPALETTE(gdi::detail::Palettes().Add(std::move(palette)));
}

HPALETTE SelectPalette(HDC dcHandle, HPALETTE paletteHandle, BOOL) {
  Dc* dc = FindDc(dcHandle);
  Palette* palette = FindPalette(paletteHandle);
  if (dc == nullptr || palette == nullptr) return nullptr;
  const HPALETTE previous = dc->palette;
  if (previous == paletteHandle) return previous;
  if (Palette* old = FindPalette(previous)) old->selections--;
  palette->selections++;
  dc->palette = paletteHandle;
  return previous;
}

UINT RealizePalette(HDC dcHandle) {
  // True colour: no entry of the system palette changes.
  return FindDc(dcHandle) == nullptr ? GDI_ERROR : 0;
}

BOOL DeleteObject(HPALETTE handle) {
  Palette* palette = FindPalette(handle);
  if (palette == nullptr) return FALSE;
  if (palette->stock) return TRUE;  // harmless no-op
  if (palette->selections != 0) return FALSE;
  gdi::detail::Palettes().Remove(handle.value);
  return TRUE;
}

UINT GetPaletteEntries(HPALETTE handle, UINT start, UINT count, PALETTEENTRY* entries) {
  const Palette* palette = FindPalette(handle);
  if (palette == nullptr) return 0;
  const auto size = static_cast<UINT>(palette->entries->size());
  if (entries == nullptr) return size;
  if (start >= size) return 0;
  const UINT n = count < size - start ? count : size - start;
  std::memcpy(entries, palette->entries->data() + start, sizeof(PALETTEENTRY) * n);
  return n;
}

namespace gdi {
HPALETTE CurrentPalette(HDC dc) {
  const Dc* d = FindDc(dc);
  return d == nullptr ? HPALETTE() : d->palette;
}
}  // namespace gdi
