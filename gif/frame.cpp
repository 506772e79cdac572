// TFrame: reading one image (descriptor, colour table, image data) into a
// screen bitmap and a transparency mask.
#include "gif/frame.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "gif/gif_format.h"
#include "gif/gif_image.h"
#include "gif/lzw_decoder.h"
#include "platform/vcl/memory.h"
#include "platform/vcl/sysutils.h"

namespace {
using gif::kPowersOfTwo;

// The bytes a, b, c, d of a little-endian word as c, b, a, 0: red, green,
// blue triples to blue, green, red quads and back.
std::uint32_t SwapOuter(std::uint32_t v) {
  return __builtin_bswap32(v) >> 8;
}

// The frames of an animation mostly share one colour table: the last table
// converted is kept with its two conversions, which a small frame would
// otherwise pay for at a cost near that of its decoding.
struct LastTable {
  int count = 0;  // 0: none yet
  std::array<std::uint8_t, 768> rgb{};
  std::array<RGBQUAD, 256> quads{};
  int entryCount = 0;  // of `entries`, made from the first entryCount quads
  std::array<PALETTEENTRY, 256> entries{};
};
thread_local LastTable lastTable;

// The DIB colour table: blue, green, red, 0 from the file's red, green, blue.
void FillColorTable(RGBQUAD* table, const std::uint8_t* rgb, int count) {
  static_assert(std::endian::native == std::endian::little && sizeof(RGBQUAD) == 4);
  LastTable& last = lastTable;
  const auto bytes = static_cast<std::size_t>(count);
  if (count != last.count || std::memcmp(last.rgb.data(), rgb, 3 * bytes) != 0) {
    // Four bytes read per triple, so the last one is read on its own.
    for (int i = 0; i + 1 < count; ++i) {
      std::uint32_t v;
      std::memcpy(&v, rgb + 3 * i, 4);
      last.quads[i] = std::bit_cast<RGBQUAD>(SwapOuter(v));
    }
    const std::uint8_t* end = rgb + 3 * (count - 1);
    last.quads[count - 1] = {end[2], end[1], end[0], 0};
    std::memcpy(last.rgb.data(), rgb, 3 * bytes);
    last.count = count;
    last.entryCount = 0;
  }
  std::copy_n(last.quads.begin(), count, table);
}

// Bits set in a block of mask rows (their padding bits are 0).
std::size_t MaskBits(const std::uint8_t* mask, std::size_t bytes) {
  // Counted in place: the baseline processor has no population count, and
  // std::popcount would call the runtime for every word.
  const auto ones = [](std::uint64_t w) {
    w -= (w >> 1) & 0x5555555555555555u;
    w = (w & 0x3333333333333333u) + ((w >> 2) & 0x3333333333333333u);
    w = (w + (w >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<std::size_t>((w * 0x0101010101010101u) >> 56);
  };
  std::size_t bits = 0;
  std::size_t i = 0;
  for (; i + 8 <= bytes; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, mask + i, 8);
    if (w != 0) bits += ones(w);
  }
  std::uint64_t tail = 0;
  std::memcpy(&tail, mask + i, bytes - i);
  return bits + ones(tail);
}

// Pixels of index `transparent`, sixteen a step in byte lanes that are summed
// before they can overflow.
std::size_t PixelsOfIndex(const std::uint8_t* indices, int stride8, int width, int height,
                          std::uint8_t transparent) {
  using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
  const Bytes16 key = Bytes16{} + transparent;
  std::size_t pixels = 0;
  const int blocks = width / 16;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* p = indices + static_cast<std::size_t>(y) * stride8;
    for (int left = blocks; left > 0;) {
      const int run = std::min(left, 255);
      Bytes16 lanes{};
      for (const std::uint8_t* const stop = p + 16 * run; p != stop; p += 16) {
        Bytes16 v;
        std::memcpy(&v, p, 16);
        lanes -= reinterpret_cast<Bytes16>(v == key);  // an equal lane is all ones: -1
      }
      for (int k = 0; k < 16; ++k) pixels += lanes[k];
      left -= run;
    }
    for (int x = 16 * blocks; x < width; ++x, ++p) pixels += *p == transparent;
  }
  return pixels;
}

// The header of a top-down DIB of `stride`-byte rows with a table of `colors`.
BITMAPINFOHEADER TopDownHeader(int width, int height, WORD bitCount, int stride, int colors) {
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = -height;
  h.biPlanes = 1;
  h.biBitCount = bitCount;
  h.biCompression = BI_RGB;
  h.biSizeImage = static_cast<DWORD>(stride) * height;
  h.biClrUsed = static_cast<DWORD>(colors);
  return h;
}

// The decoder sets a mask bit only for a pixel of the transparent index, so
// the table can blacken that index when there are as many bits as such
// pixels (pixels the data never reached hold 0, raw codes above the indices
// their low byte; neither is transparent). Only those exceptions take the
// blit, which leaves the picture at 32 bits a pixel instead of one byte.
TBlacken HowToBlacken(const std::uint8_t* indices, int stride8, const std::uint8_t* mask,
                      int maskStride, int width, int height, std::uint8_t transparent) {
  const std::size_t bits = MaskBits(mask, static_cast<std::size_t>(maskStride) * height);
  if (bits == 0) return TBlacken::kNothing;
  return PixelsOfIndex(indices, stride8, width, height, transparent) == bits ? TBlacken::kByTable
                                                                             : TBlacken::kByBlit;
}
}  // namespace

TFrame::TFrame(TGIFImage* owner) : FOwner(owner) {
  FBitmap = std::make_unique<vcl::TBitmap>();
}

TFrame::~TFrame() {
  FMask.reset();
  FSavedMask.reset();
  FSavedBitmap.reset();
  FLocalPalette.reset();
  FBitmap.reset();
}

int TFrame::Decompress(const std::uint8_t*& position, const std::uint8_t* end,
                       std::uint8_t* indexBuffer, std::uint8_t* maskBits, int stride8,
                       int maskStride) {
  gif::DecodeParams params{FWidth, FHeight, FInterlaced, FTransparent, FTransparentIndex};
  const auto rows = static_cast<std::size_t>(FHeight);
  std::span<std::uint8_t> indices(indexBuffer, indexBuffer ? rows * stride8 : 0);
  std::span<std::uint8_t> mask(maskBits, maskBits ? rows * maskStride : 0);
  return gif::Decompress(position, end, params, indices, stride8, mask, maskStride);
}

bool TFrame::ReadFrame(const std::uint8_t*& position, const std::uint8_t* end,
                       const std::uint8_t* globalPalette, const std::uint8_t* control) {
  TFrameDecode decode;
  if (!BeginRead(position, end, globalPalette, control, decode)) return false;
  // Quirk "damaged-lzw-kept": whatever the data decodes to stays.
  Decompress(position, end, decode.indices.data(), FTransparent ? decode.maskBits.data() : nullptr,
             decode.stride8, decode.maskStride);
  EndRead(decode);
  return true;
}

bool TFrame::BeginRead(const std::uint8_t*& position, const std::uint8_t* end,
                       const std::uint8_t* globalPalette, const std::uint8_t* control,
                       TFrameDecode& decode) {
  // The caller has checked that the descriptor and any local table lie in
  // the data.
  if (!ReadDescriptor(position, globalPalette)) return false;
  ApplyControl(control);
  if (FDisposal == 3) MakeSavedBitmaps();

  decode.data = position;
  decode.end = end;
  decode.params = {FWidth, FHeight, FInterlaced, FTransparent, FTransparentIndex};
  decode.stride8 = gif::Stride8(FWidth);
  decode.maskStride = gif::MaskStride(FWidth);
  decode.indices = vcl::TBuffer(static_cast<std::size_t>(decode.stride8) * FHeight);
  if (FTransparent) {
    FMask = std::make_unique<vcl::TBitmap>();
    decode.maskBits = vcl::TBuffer(static_cast<std::size_t>(decode.maskStride) * FHeight);
  }
  decode.colorBits = FHasLocalPalette ? FColorBits : FOwner->FColorBits;
  return true;
}

void TFrameDecode::Run() {
  const std::uint8_t* position = data;
  gif::Decompress(position, end, params, indices.span(), stride8, maskBits.span(), maskStride);
  blacken = params.transparent && params.width > 0 && params.height > 0
                ? HowToBlacken(indices.data(), stride8, maskBits.data(), maskStride, params.width,
                               params.height, params.transparentIndex)
                : TBlacken::kNothing;
}

void TFrame::EndRead(TFrameDecode& decode) {
  // A frame without pixels keeps its timing and disposal but no picture.
  if (FWidth == 0 || FHeight == 0) return;
  MakeBitmaps(decode.indices, decode.maskBits, decode.colorBits, decode.blacken);
}

bool TFrame::ReadDescriptor(const std::uint8_t*& position, const std::uint8_t* globalPalette) {
  std::array<std::uint8_t, 10> descriptor;
  std::memcpy(descriptor.data(), position, descriptor.size());
  position += descriptor.size();
  if (descriptor[0] != 0x2C) return false;
  FLeft = gif::ReadWord(&descriptor[1]);
  FTop = gif::ReadWord(&descriptor[3]);
  FWidth = gif::ReadWord(&descriptor[5]);
  FHeight = gif::ReadWord(&descriptor[7]);
  const std::uint8_t packed = descriptor[9];
  if (packed & 0x80) {
    FHasLocalPalette = true;
    FColorBits = (packed & 7) + 1;
    FLocalPalette = std::make_unique<std::array<std::uint8_t, 768>>();
    const std::size_t bytes = gif::ColorTableBytes(packed);
    std::memcpy(FLocalPalette->data(), position, bytes);
    position += bytes;
    FPalette = FLocalPalette->data();
  } else {
    FHasLocalPalette = false;
    FPalette = globalPalette;
    FColorBits = 0;
  }
  FInterlaced = (packed & 0x40) != 0;
  return true;
}

void TFrame::ApplyControl(const std::uint8_t* control) {
  const int disposal = (control[1] >> 2) & 7;
  // Quirk "disposal-above-3": read as 2, restore to the background.
  FDisposal = static_cast<std::uint8_t>(disposal <= 3 ? disposal : 2);
  // Quirk "every-image-a-frame": a delay of 0 plays for 1 ms.
  FDelay = std::max(gif::ReadWord(&control[2]) * 10, 1);
  FTransparent = (control[1] & 1) != 0;
  FTransparentIndex = control[4];
}

void TFrame::MakeSavedBitmaps() {
  FSavedBitmap.reset();
  FSavedMask.reset();
  FSavedBitmap = std::make_shared<vcl::TBitmap>();
  FSavedBitmap->SetWidth(FWidth);
  FSavedBitmap->SetHeight(FHeight);
  FSavedMask = std::make_shared<vcl::TBitmap>();
  FSavedMask->SetMonochrome(true);
  FSavedMask->SetWidth(FWidth);
  FSavedMask->SetHeight(FHeight);
}

void TFrame::MakeBitmaps(vcl::TBuffer& indexBuffer, vcl::TBuffer& maskBuffer, int colorBits,
                         std::optional<TBlacken> blacken) {
  const std::uint8_t* indices = indexBuffer.data();
  const std::uint8_t* maskBits = maskBuffer.data();
  const int stride8 = gif::Stride8(FWidth);
  const int maskStride = gif::MaskStride(FWidth);
  const int count = kPowersOfTwo[colorBits];
  BITMAPINFO info{};
  info.bmiHeader = TopDownHeader(FWidth, FHeight, 8, stride8, count);
  FillColorTable(info.bmiColors, FPalette, count);
  // Transparent pixels become black in the picture (premultiplied): through
  // the table when the mask is exactly the pixels of the transparent index,
  // else by a blit of the mask below; an empty mask needs neither.
  if (!blacken)
    blacken = FTransparent ? HowToBlacken(indices, stride8, maskBits, maskStride, FWidth, FHeight,
                                          FTransparentIndex)
                           : TBlacken::kNothing;
  SetBitmapFromDIB(*FBitmap, &info, indices, count, false,
                   *blacken == TBlacken::kByTable ? FTransparentIndex : -1, &indexBuffer);
  if (!FTransparent) return;

  info.bmiHeader = TopDownHeader(FWidth, FHeight, 1, maskStride, 2);
  info.bmiColors[0] = {0, 0, 0, 0};
  info.bmiColors[1] = {255, 255, 255, 0};
  SetBitmapFromDIB(*FMask, &info, maskBits, 2, true, -1, &maskBuffer);
  // Both canvases are made here either way, as the blit makes them: drawing
  // the frame later makes no objects.
  HDC picture = FBitmap->Canvas()->Handle();
  HDC mask = FMask->Canvas()->Handle();
  // Drawing into the picture needs its 32-bit pixels: refused by the memory
  // bound, the frame would keep colours where it is transparent.
  if (*blacken == TBlacken::kByBlit &&
      !BitBlt(picture, 0, 0, FWidth, FHeight, mask, 0, 0, DSTANDNOTSRC))
    throw vcl::EOutOfMemory();
}

void TFrame::SetBitmapFromDIB(vcl::TBitmap& bitmap, const BITMAPINFO* info, const void* bits,
                              int count, bool monochrome, int blackIndex, vcl::TBuffer* taken) {
  DeleteObject(bitmap.ReleaseHandle());
  DeleteObject(bitmap.ReleasePalette());
  HDC screen = GetDC(0);
  struct Release {
    HDC dc;
    ~Release() { ReleaseDC(0, dc); }
  } release{screen};
  bitmap.SetPalette(CreateDIBPalette(info, count));
  HPALETTE old = SelectPalette(screen, bitmap.Palette(), FALSE);
  RealizePalette(screen);
  // A fresh memory context holds a monochrome bitmap, so bitmaps made for it
  // are monochrome; blits expand a mask's bits to black and white as before.
  HDC target = monochrome ? CreateCompatibleDC(0) : screen;
  const BITMAPINFO* pixels = info;
  BITMAPINFO blackened;
  if (blackIndex >= 0 && blackIndex < count) {
    blackened = *info;
    blackened.bmiColors[blackIndex] = {0, 0, 0, 0};
    pixels = &blackened;
  }
  HBITMAP made;
  if (taken != nullptr && taken->data() == bits) {
    const std::size_t bytes = taken->size();
    made = gdi::CreateDIBitmapTaking(target, pixels, taken->Release(), bytes);
  } else {
    made = CreateDIBitmap(target, &pixels->bmiHeader, CBM_INIT, bits, pixels, DIB_RGB_COLORS);
  }
  if (monochrome) DeleteDC(target);
  SelectPalette(screen, old, FALSE);
  // The platform's limits: a bitmap that cannot be made is out of memory.
  if (!made) throw vcl::EOutOfMemory();
  bitmap.SetHandle(made);
}

HPALETTE TFrame::CreateDIBPalette(const BITMAPINFO* info, int count) {
  // The block for the largest table, on the stack: a frame makes two.
  if (count < 0 || count > 256) return HPALETTE{};  // more than a table holds
  alignas(LOGPALETTE) std::array<std::uint8_t, 8 + 4 * 256> block{};
  auto* palette = reinterpret_cast<LOGPALETTE*>(block.data());
  palette->palVersion = 0x300;
  palette->palNumEntries = static_cast<WORD>(count);
  PALETTEENTRY* entries = palette->palPalEntry;
  LastTable& last = lastTable;
  const auto quadBytes = 4 * static_cast<std::size_t>(count);
  if (count > last.entryCount || std::memcmp(last.quads.data(), info->bmiColors, quadBytes) != 0) {
    for (int i = 0; i < count; ++i) {
      // red, green, blue, flags 0
      entries[i] =
          std::bit_cast<PALETTEENTRY>(SwapOuter(std::bit_cast<std::uint32_t>(info->bmiColors[i])));
    }
    // Kept when these are the first quads of the table kept above.
    if (count <= last.count && std::memcmp(last.quads.data(), info->bmiColors, quadBytes) == 0) {
      std::copy_n(entries, count, last.entries.begin());
      last.entryCount = count;
    }
  } else {
    std::copy_n(last.entries.begin(), count, entries);
  }
  return CreatePalette(palette);
}
