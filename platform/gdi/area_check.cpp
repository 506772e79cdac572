// gdi::AreaIs: whether a rectangle of a DC's bitmap holds one colour, read
// in place (an indexed bitmap through its table), never making it plain.
#include <algorithm>
#include <array>
#include <cstring>

#include "platform/gdi/clip.h"
#include "platform/gdi/objects.h"

namespace gdi {
namespace {

using detail::Bitmap;
using detail::Box;
using detail::Intersect;

// Single bits are tested up to a byte boundary, then whole bytes, then the leftover bits. For [3,
// 21) that is bits 3 to 7, byte 1 at once, then bits 16 to 20. A range inside one byte, such as
// [2, 5), ends in the first loop.
bool MonoRowIs(const std::uint8_t* row, std::size_t left, std::size_t right, bool white) {
  // Bits [left, right), most significant first in each byte.
  const std::uint8_t all = white ? 0xFF : 0x00;
  std::size_t x = left;
  for (; x < right && x % 8 != 0; ++x)
    if (((row[x / 8] >> (7 - x % 8)) & 1) != (white ? 1 : 0)) return false;
  for (; x + 8 <= right; x += 8)
    if (row[x / 8] != all) return false;
  for (; x < right; ++x)
    if (((row[x / 8] >> (7 - x % 8)) & 1) != (white ? 1 : 0)) return false;
  return true;
}

// Whole 32-bit words are compared, top byte included, so this relies on colour pixels keeping that
// byte 0, as AreaIs masks it in the pixel it passes.
bool ColourRowIs(const std::uint8_t* row, std::size_t left, std::size_t right,
                 std::uint32_t pixel) {
  const auto* p = reinterpret_cast<const std::uint32_t*>(row);
  std::size_t x = left;
  // Eight at a time: a pass that meets a different pixel early stops there.
  for (; x + 8 <= right; x += 8) {
    std::uint32_t any = 0;
    for (int i = 0; i < 8; ++i) any |= p[x + i] ^ pixel;
    if (any != 0) return false;
  }
  for (; x < right; ++x)
    if (p[x] != pixel) return false;
  return true;
}

// The table has 256 entries, so every index byte is in range.
bool IndexRowIs(const std::uint8_t* row, std::size_t left, std::size_t right,
                const std::array<bool, 256>& matches) {
  for (std::size_t x = left; x < right; ++x)
    if (!matches[row[x]]) return false;
  return true;
}

}  // namespace

bool AreaIs(HDC dc, int x, int y, int width, int height, COLORREF colour) {
  const detail::Dc* d = detail::FindDc(dc);
  if (d == nullptr || d->kind != detail::DcKind::kMemory) return false;
  const Bitmap* b = detail::FindBitmap(d->bitmap);
  if (b == nullptr || b->stock) return false;
  // Summed in 64 bits, since x plus the origin plus the width may exceed an int.
  const std::int64_t dx = std::int64_t{x} + d->origin.x;
  const std::int64_t dy = std::int64_t{y} + d->origin.y;
  // Parts outside the bitmap are ignored: on one 100 wide, x 90 with width 20 checks columns 90 to
  // 99. A negative size counts as 0, and an empty box is true.
  const Box box = Intersect({dx, dy, dx + std::max(width, 0), dy + std::max(height, 0)},
                            {0, 0, b->width, b->height});
  if (box.Empty()) return true;
  const std::int64_t top = box.top;
  const std::int64_t bottom = box.bottom;
  const std::uint32_t pixel = detail::PixelFromColorRef(colour) & 0x00FFFFFFu;
  if (b->bitsPerPixel == 1 && pixel != 0 && pixel != 0x00FFFFFFu) return false;
  const auto l = static_cast<std::size_t>(box.left);
  const auto r = static_cast<std::size_t>(box.right);
  // Entries are matched by colour, not by index, because several may hold the same one.
  std::array<bool, 256> matches{};
  if (b->Indexed())
    for (std::size_t i = 0; i < matches.size(); ++i) matches[i] = (*b->table)[i] == pixel;
  for (auto row = static_cast<int>(top); row < bottom; ++row) {
    const std::uint8_t* p = b->Row(row);
    const bool same = b->bitsPerPixel == 1 ? MonoRowIs(p, l, r, pixel == 0x00FFFFFFu)
                      : b->Indexed()       ? IndexRowIs(p, l, r, matches)
                                           : ColourRowIs(p, l, r, pixel);
    if (!same) return false;
  }
  return true;
}

}  // namespace gdi
