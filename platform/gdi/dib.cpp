// Device-independent bitmaps: CreateDIBitmap (1, 4, 8, 24 and 32-bit DIBs
// into a device bitmap, a row at a time through a 256-entry table of ready
// pixels; colour from at most 8 bits kept as indices with that table) and
// GetDIBits (device bitmap into 32-bit BGRX rows).
#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "platform/gdi/block_cache.h"
#include "platform/gdi/kernel_table.h"
#include "platform/gdi/memory_budget.h"
#include "platform/gdi/objects.h"

// 0x00RRGGBB pixels are the bytes B, G, R, 0: the BGRX of a 32-bit DIB.
static_assert(std::endian::native == std::endian::little);

namespace gdi::detail {
namespace {

bool SupportedBitCount(WORD bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32;
}

// Bytes per DIB row (padded to 4 bytes), 0 when it overflows.
std::size_t DibStride(LONG width, WORD bitCount) {
  const std::uint64_t bits = static_cast<std::uint64_t>(width) * bitCount;
  const std::uint64_t stride = (bits + 31) / 32 * 4;
  return stride > std::numeric_limits<std::size_t>::max() / 2 ? 0
                                                              : static_cast<std::size_t>(stride);
}

std::uint32_t RowsOf(LONG biHeight) {
  return biHeight < 0 ? 0u - static_cast<std::uint32_t>(biHeight)
                      : static_cast<std::uint32_t>(biHeight);
}

// Validates the DIB header; gives its row stride.
bool ReadDibHeader(const BITMAPINFOHEADER& h, std::size_t* stride) {
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || !SupportedBitCount(h.biBitCount) ||
      h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0) {
    return false;
  }
  *stride = DibStride(h.biWidth, h.biBitCount);
  return *stride != 0;
}

// The entries of a DIB's colour table (of at most 8 bits) that count.
std::uint32_t DibColours(const BITMAPINFOHEADER& h) {
  const std::uint32_t max = 1u << h.biBitCount;
  return h.biClrUsed == 0 || h.biClrUsed > max ? max : h.biClrUsed;
}

// The colour table, which follows the header, whose size biSize gives.
const std::uint8_t* DibTable(const BITMAPINFO* info) {
  return reinterpret_cast<const std::uint8_t*>(info) + info->bmiHeader.biSize;
}

// Validates the DIB described by info; fills its colour table lookup.
bool ReadDibFormat(const BITMAPINFO* info, std::uint32_t* lut, std::size_t* stride) {
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (!ReadDibHeader(h, stride)) return false;
  if (h.biBitCount <= 8) {
    const std::uint32_t count = DibColours(h);
    // RGBQUAD is blue, green, red, reserved: the bytes of 0x00RRGGBB once the
    // reserved byte is cleared.
    const std::uint8_t* table = DibTable(info);
    std::uint32_t i = 0;
    for (; i + 2 <= count; i += 2) {
      std::uint64_t pair;
      std::memcpy(&pair, table + 4 * i, 8);
      pair &= 0x00FFFFFF00FFFFFFu;
      std::memcpy(lut + i, &pair, 8);
    }
    if (i < count) {
      std::memcpy(lut + i, table + 4 * i, 4);
      lut[i] &= kernels::kWhitePixel;
    }
    std::memset(lut + count, 0, 4 * static_cast<std::size_t>(256 - count));  // beyond: black
  } else {
    std::memset(lut, 0, 256 * sizeof(std::uint32_t));
  }
  return true;
}

// A colour bitmap of width x height kept as the DIB's indices (1, 4 or 8
// bits; the DIB covers it) with the table lut. The rows go into zero pages,
// and rows or pages of index 0 are left out: never written, they take no
// memory (a frame whose data stopped early holds only what was decoded).
HBITMAP IndexedFromDib(int width, int height, const BITMAPINFO& info, const void* bits,
                       SharedTable table, std::size_t dibStride) {
  const HBITMAP handle = NewBitmap(width, height, kIndexed, Fill::kZeroed, std::move(table));
  if (!handle) return handle;
  Bitmap& bitmap = *FindBitmap(handle);
  const BITMAPINFOHEADER& format = info.bmiHeader;
  const std::uint32_t dibRows = RowsOf(format.biHeight);
  const bool topDown = format.biHeight < 0;
  const auto cols = static_cast<std::size_t>(width);
  const auto* dib = static_cast<const std::uint8_t*>(bits);
  if (format.biBitCount == 8 && topDown && dibStride == bitmap.stride) {
    // The same rows: one copy of the whole block.
    CopyIntoZeroed(bitmap.Row(0), dib, bitmap.stride * static_cast<std::size_t>(height));
    return handle;
  }
  std::vector<std::uint8_t> row(bitmap.stride);
  for (int y = 0; y < height; ++y) {
    const std::uint32_t dibRow = topDown ? static_cast<std::uint32_t>(y) : dibRows - 1 - y;
    const std::uint8_t* s = dib + static_cast<std::size_t>(dibRow) * dibStride;
    const std::uint8_t* indices = s;
    if (format.biBitCount != 8) {
      // One index a byte.
      if (format.biBitCount == 4) {
        for (std::size_t x = 0; x < cols; ++x) row[x] = (s[x / 2] >> (x % 2 ? 0 : 4)) & 15;
      } else {
        for (std::size_t x = 0; x < cols; ++x) row[x] = (s[x / 8] >> (7 - x % 8)) & 1;
      }
      indices = row.data();
    }
    CopyIntoZeroed(bitmap.Row(y), indices, cols);
  }
  return handle;
}

// Bits per pixel of a bitmap compatible with dc: 32 for the screen (dc 0
// too) and window DCs, the format of the selected bitmap for a memory DC; 0
// for an invalid DC.
int CompatibleBpp(HDC dc) {
  if (!dc) return 32;
  const Dc* d = FindDc(dc);
  if (d == nullptr) return 0;
  if (d->kind != DcKind::kMemory) return 32;
  const Bitmap* selected = FindBitmap(d->bitmap);
  return selected != nullptr ? selected->Format() : 1;
}

// Whether a colour bitmap of width x height from a DIB of at most 8 bits
// with the table lut keeps the indices: unless its 32-bit pixels would take
// no more than they do with their table (none when an equal one is held
// already). Then `table` is the one it keeps, null when the bound refuses it.
bool KeepsIndices(const std::uint32_t* lut, std::uint64_t width, std::uint64_t height,
                  SharedTable& table) {
  ColorTable wanted;
  std::memcpy(wanted.data(), lut, sizeof wanted);
  table = FindTable(wanted);
  const std::uint64_t plain = 4 * width * height;
  const std::uint64_t indexed = (width + 3) / 4 * 4 * height + (table ? 0 : sizeof wanted);
  if (indexed >= plain) return false;
  if (!table) table = MakeTable(wanted);
  return true;
}

// A bitmap of bpp bits of width x height converted from the DIB (read by
// ReadDibFormat into lut and dibStride), or left zero without bits.
// `covered`: the DIB covers it whole.
HBITMAP ConvertDib(int bpp, LONG width, std::uint32_t height, bool covered, const void* bits,
                   const BITMAPINFO* info, std::uint32_t* lut, std::size_t dibStride) {
  const HBITMAP handle = NewBitmap(width, static_cast<int>(height), bpp,
                                   covered ? Fill::kUninitialised : Fill::kZeroed);
  if (!handle || bits == nullptr) return handle;

  Bitmap& bitmap = *FindBitmap(handle);
  const BITMAPINFOHEADER& format = info->bmiHeader;
  const std::uint32_t dibRows = RowsOf(format.biHeight);
  const bool topDown = format.biHeight < 0;
  // The overlap of the bitmap and the DIB, when their headers differ.
  const auto cols = static_cast<std::size_t>(std::min<LONG>(bitmap.width, format.biWidth));
  const std::uint32_t rows = std::min<std::uint32_t>(height, dibRows);
  const auto* dib = static_cast<const std::uint8_t*>(bits);

  if (bpp == 1 && format.biBitCount <= 8) {
    // The entries an index can reach (the others are black already).
    for (std::uint32_t i = 0; i < (1u << format.biBitCount); ++i)
      lut[i] = kernels::ToBlackWhite(lut[i]);
  }
  const kernels::DibRowFn toRow = kernels::FindDibRow(
      format.biBitCount, bpp == 1 ? kernels::Form::kMono : kernels::Form::kColor);
  kernels::DibArgs args{lut, dibStride};
  if (bpp == 32 && topDown && dibStride * 8 == cols * format.biBitCount &&
      bitmap.stride == 4 * cols) {
    // Rows without padding on either side: all of them as one run.
    args.sRowBytes = dibStride * rows;
    toRow(bitmap.Row(0), dib, cols * rows, args);
    return handle;
  }
  for (std::uint32_t y = 0; y < rows; ++y) {
    const std::uint32_t dibRow = topDown ? y : dibRows - 1 - y;
    toRow(bitmap.Row(static_cast<int>(y)), dib + static_cast<std::size_t>(dibRow) * dibStride, cols,
          args);
  }
  return handle;
}

// The table the last 8-bit DIB kept as indices took, and the DIB colours it
// came from: the frames of an animation mostly bring the same, and the
// table is then found again without being built and compared whole.
struct LastDibTable {
  std::uint32_t count = 0;
  std::array<std::uint8_t, 4 * 256> colours{};
  std::weak_ptr<const ColorTable> table;
};
LastDibTable g_lastDibTable;

SharedTable LastTableFor(const BITMAPINFO* info) {
  const LastDibTable& last = g_lastDibTable;
  const std::uint32_t count = DibColours(info->bmiHeader);
  if (count != last.count || std::memcmp(last.colours.data(), DibTable(info), 4 * count) != 0)
    return nullptr;
  return last.table.lock();
}

void KeepLastTable(const BITMAPINFO* info, const SharedTable& table) {
  LastDibTable& last = g_lastDibTable;
  last.count = DibColours(info->bmiHeader);
  std::memcpy(last.colours.data(), DibTable(info), 4 * last.count);
  last.table = table;
}

}  // namespace
}  // namespace gdi::detail

using namespace gdi::detail;
namespace kernels = gdi::kernels;

HBITMAP gdi::CreateDIBitmapTaking(HDC dc, const BITMAPINFO* info, std::uint8_t* block,
                                  std::size_t bytes) {
  return CreateDIBitmapTakingAs(CompatibleBpp(dc), info, block, bytes);
}

HBITMAP gdi::CreateDIBitmapTakingAs(int bpp, const BITMAPINFO* info, std::uint8_t* block,
                                    std::size_t bytes) {
  struct Owned {
    std::uint8_t* block;
    std::size_t bytes;
    ~Owned() {
      if (block == nullptr) return;
      FreeBlock(block, bytes);
      ReleaseMemory(bytes);
    }
  } owned{block, bytes};
  if (info == nullptr || block == nullptr) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  std::uint32_t lut[256];
  std::size_t dibStride = 0;
  const std::uint32_t rows = RowsOf(h.biHeight);
  const bool ownRows = h.biHeight < 0 &&
                       rows <= static_cast<std::uint32_t>(std::numeric_limits<int>::max()) &&
                       ((bpp == 32 && h.biBitCount == 8) || (bpp == 1 && h.biBitCount == 1));
  if (ownRows && bpp == 32 && ReadDibHeader(h, &dibStride) && dibStride * rows == bytes) {
    // Colours seen last: their table, when some bitmap holds it still.
    if (SharedTable table = LastTableFor(info)) {
      const auto width = static_cast<std::uint64_t>(h.biWidth);
      if ((width + 3) / 4 * 4 < 4 * width) {
        owned.block = nullptr;
        ReleaseZeroTail(block, bytes);
        return WrapPixels(h.biWidth, static_cast<int>(rows), kIndexed, block, bytes,
                          std::move(table));
      }
    }
  }
  if (ownRows && ReadDibFormat(info, lut, &dibStride) && dibStride * rows == bytes) {
    // A mask's rows are a monochrome bitmap's own when its 0 stays black and
    // its 1 white: the bitmap keeps the block, its rows' padding cleared.
    if (bpp == 1 && kernels::ToBlackWhite(lut[0]) == 0 &&
        kernels::ToBlackWhite(lut[1]) == kernels::kWhitePixel) {
      const auto width = static_cast<unsigned>(h.biWidth);
      const unsigned used = (width - 1) % 32 + 1;  // pixels in a row's last word
      const std::uint32_t keep = __builtin_bswap32(~0u << (32 - used));
      for (std::uint32_t y = 0; y < rows; ++y) {
        std::uint8_t* last = block + static_cast<std::size_t>(y) * dibStride + dibStride - 4;
        std::uint32_t w;
        std::memcpy(&w, last, 4);
        w &= keep;
        std::memcpy(last, &w, 4);
      }
      owned.block = nullptr;
      ReleaseZeroTail(block, bytes);
      return WrapPixels(h.biWidth, static_cast<int>(rows), 1, block, bytes, nullptr);
    }
    SharedTable table;
    if (bpp == 32 && KeepsIndices(lut, static_cast<std::uint64_t>(h.biWidth), rows, table)) {
      if (!table) return nullptr;
      KeepLastTable(info, table);
      owned.block = nullptr;
      ReleaseZeroTail(block, bytes);
      return WrapPixels(h.biWidth, static_cast<int>(rows), kIndexed, block, bytes,
                        std::move(table));
    }
    // Read already: converted at once.
    return ConvertDib(bpp, h.biWidth, rows, true, block, info, lut, dibStride);
  }
  return CreateDIBitmapAs(bpp, &h, CBM_INIT, block, info, DIB_RGB_COLORS);
}

HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
  return gdi::CreateDIBitmapAs(CompatibleBpp(dc), header, init, bits, info, usage);
}

HBITMAP gdi::CreateDIBitmapAs(int bpp, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                              const BITMAPINFO* info, UINT usage) {
  if (header == nullptr || header->biSize < sizeof(BITMAPINFOHEADER) || header->biWidth < 0) {
    return nullptr;
  }
  if (bpp != 1 && bpp != 32) return nullptr;
  const std::uint32_t height = RowsOf(header->biHeight);
  if (height > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) return nullptr;
  if (header->biWidth == 0 || height == 0) return NewBitmap(1, 1, 1);

  const bool initialise = (init & CBM_INIT) != 0;
  std::uint32_t lut[256];
  std::size_t dibStride = 0;
  if (initialise && (bits == nullptr || info == nullptr || usage != DIB_RGB_COLORS ||
                     !ReadDibFormat(info, lut, &dibStride))) {
    return nullptr;
  }
  // A bitmap that the DIB covers whole needs no zero-fill first: every row is
  // written to its end (a mono row's padding bits as 0).
  const bool covered = initialise && info->bmiHeader.biWidth >= header->biWidth &&
                       RowsOf(info->bmiHeader.biHeight) >= height;
  SharedTable table;
  if (bpp == 32 && covered && info->bmiHeader.biBitCount <= 8) {
    if (KeepsIndices(lut, static_cast<std::uint64_t>(header->biWidth), height, table)) {
      if (!table) return nullptr;
      return IndexedFromDib(header->biWidth, static_cast<int>(height), *info, bits,
                            std::move(table), dibStride);
    }
  }
  return ConvertDib(bpp, header->biWidth, height, covered, initialise ? bits : nullptr, info, lut,
                    dibStride);
}

int GetDIBits(HDC dc, HBITMAP bitmapHandle, UINT start, UINT lines, void* bits, BITMAPINFO* info,
              UINT usage) {
  if (dc && FindDc(dc) == nullptr) return 0;
  const Bitmap* bitmap = FindBitmap(bitmapHandle);
  if (bitmap == nullptr || info == nullptr || usage != DIB_RGB_COLORS) return 0;
  BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER)) return 0;
  if (bits == nullptr) {
    h.biWidth = bitmap->width;
    h.biHeight = bitmap->height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bitmap->Format());
    h.biCompression = BI_RGB;
    const std::size_t size =
        DibStride(bitmap->width, h.biBitCount) * static_cast<std::size_t>(bitmap->height);
    h.biSizeImage = size > std::numeric_limits<DWORD>::max() ? 0 : static_cast<DWORD>(size);
    return bitmap->height;
  }
  if (h.biBitCount != 32 || h.biCompression != BI_RGB || h.biWidth != bitmap->width ||
      RowsOf(h.biHeight) != static_cast<std::uint32_t>(bitmap->height)) {
    return 0;
  }
  const auto height = static_cast<UINT>(bitmap->height);
  if (start >= height) return 0;
  const UINT count = std::min(lines, height - start);
  const bool topDown = h.biHeight < 0;
  const auto width = static_cast<std::size_t>(bitmap->width);
  auto* out = static_cast<std::uint8_t*>(bits);
  // Each row read as a DIB row of its own bit count: mono 0 black, 1 white.
  const std::uint32_t blackWhite[2] = {0u, kernels::kWhitePixel};
  const kernels::DibArgs args{bitmap->Indexed() ? bitmap->table->data() : blackWhite,
                              bitmap->stride};
  const kernels::DibRowFn toRow = kernels::FindDibRow(
      bitmap->Indexed() ? 8u : static_cast<unsigned>(bitmap->bitsPerPixel), kernels::Form::kColor);
  // Scan line `start + k` goes to row k of the buffer; scan lines count from
  // the top for a top-down DIB, from the bottom for a bottom-up one.
  for (UINT k = 0; k < count; ++k) {
    const UINT line = start + k;
    const int y = static_cast<int>(topDown ? line : height - 1 - line);
    toRow(out + static_cast<std::size_t>(k) * width * 4, bitmap->Row(y), width, args);
  }
  return static_cast<int>(count);
}
