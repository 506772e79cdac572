// TFrame: reading one image (descriptor, colour table, image data) into a
// screen bitmap and a transparency mask.
#include "gif/frame.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "gif/gif_format.h"
#include "gif/gif_image.h"
#include "gif/lzw_decoder.h"
#include "platform/gdi/cell_pool.h"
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
// converted is kept with its conversion, which a small frame would
// otherwise pay for at a cost near that of its decoding.
struct LastTable {
  int count = 0;  // 0: none yet
  std::array<std::uint8_t, 768> rgb{};
  std::array<RGBQUAD, 256> quads{};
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
  }
  std::copy_n(last.quads.begin(), count, table);
}

// Palette entry i of a DIB table: red, green, blue, flags 0.
PALETTEENTRY PaletteEntry(const BITMAPINFO* info, int i) {
  return std::bit_cast<PALETTEENTRY>(SwapOuter(std::bit_cast<std::uint32_t>(info->bmiColors[i])));
}

// The palette entries made last, shared by the bitmaps of equal tables (an
// animation's frames mostly have one, or a few in turn, and every mask the
// same two entries).
struct KeptEntries {
  int count = 0;
  std::uint64_t used = 0;  // when last found or made
  std::array<RGBQUAD, 256> quads{};
  vcl::TPaletteEntries entries;
};
struct KeptPalettes {
  std::array<KeptEntries, 4> kept;
  std::uint64_t clock = 0;
};
// Not a thread's own: the bitmaps are made on the one thread that makes the
// layer's objects (and no thread-exit destructor is registered at the first
// load).
constinit KeptPalettes keptPalettes;

// The entries of a palette of the first `count` (1 to 256) colours of the
// info's table.
vcl::TPaletteEntries PaletteEntriesOf(const BITMAPINFO* info, int count) {
  KeptPalettes& k = keptPalettes;
  const auto bytes = 4 * static_cast<std::size_t>(count);
  KeptEntries* oldest = &k.kept[0];
  for (KeptEntries& e : k.kept) {
    if (e.count == count && std::memcmp(e.quads.data(), info->bmiColors, bytes) == 0) {
      e.used = ++k.clock;
      return e.entries;
    }
    if (e.used < oldest->used) oldest = &e;
  }
  auto entries = std::make_shared<std::vector<PALETTEENTRY>>(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) (*entries)[i] = PaletteEntry(info, i);
  // In place of the one used longest ago.
  KeptEntries& e = *oldest;
  e.count = count;
  e.used = ++k.clock;
  std::memcpy(e.quads.data(), info->bmiColors, bytes);
  e.entries = std::move(entries);
  return e.entries;
}

// Bits set in a block of mask rows (their padding bits are 0).
std::size_t MaskBitsBaseline(const std::uint8_t* mask, std::size_t bytes) {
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

#if defined(__x86_64__)
// The same with the processor's count, a few times faster on a frame's mask.
__attribute__((target("popcnt"))) std::size_t MaskBitsPopcnt(const std::uint8_t* mask,
                                                             std::size_t bytes) {
  std::size_t bits = 0;
  std::size_t i = 0;
  for (; i + 8 <= bytes; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, mask + i, 8);
    bits += static_cast<std::size_t>(__builtin_popcountll(w));
  }
  std::uint64_t tail = 0;
  std::memcpy(&tail, mask + i, bytes - i);
  return bits + static_cast<std::size_t>(__builtin_popcountll(tail));
}

const bool kHasPopcnt = [] {
  __builtin_cpu_init();  // may run before the library's own constructor
  return __builtin_cpu_supports("popcnt") != 0;
}();
#endif

std::size_t MaskBits(const std::uint8_t* mask, std::size_t bytes) {
#if defined(__x86_64__)
  if (kHasPopcnt) return MaskBitsPopcnt(mask, bytes);
#endif
  return MaskBitsBaseline(mask, bytes);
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
// `maskExact`: the decoder found no exception, so the scan of the indices
// is spared.
TBlacken HowToBlacken(const std::uint8_t* indices, int stride8, const std::uint8_t* mask,
                      int maskStride, int width, int height, std::uint8_t transparent,
                      bool maskExact) {
  const std::size_t bits = MaskBits(mask, static_cast<std::size_t>(maskStride) * height);
  if (bits == 0) return TBlacken::kNothing;
  if (maskExact) return TBlacken::kByTable;
  return PixelsOfIndex(indices, stride8, width, height, transparent) == bits ? TBlacken::kByTable
                                                                             : TBlacken::kByBlit;
}
}  // namespace

TFrame::TFrame(TGIFImage* owner) : FOwner(owner) {
  FBitmap = std::make_unique<vcl::TBitmap>();
}

void* TFrame::operator new(std::size_t size) {
  return gdi::PoolNew<TFrame>(size);
}

void TFrame::operator delete(void* p, std::size_t size) noexcept {
  gdi::PoolDelete<TFrame>(p, size);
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
                       int maskStride, gif::DecodeFacts* facts) {
  const gif::DecodeParams params{FWidth, FHeight, FInterlaced, FTransparent, FTransparentIndex};
  const auto rows = static_cast<std::size_t>(FHeight);
  std::span<std::uint8_t> indices(indexBuffer, indexBuffer ? rows * stride8 : 0);
  std::span<std::uint8_t> mask(maskBits, maskBits ? rows * maskStride : 0);
  gif::DecodeFacts unused;
  return gif::Decompress(position, end, params, indices, stride8, mask, maskStride,
                         facts ? *facts : unused);
}

bool TFrame::ReadFrame(const std::uint8_t*& position, const std::uint8_t* end,
                       const std::uint8_t* globalPalette, const std::uint8_t* control) {
  if (position >= end || *position != 0x2C) {
    position += std::min<std::ptrdiff_t>(10, end - position);
    return false;
  }
  gif::TControlBytes pending;
  std::copy_n(control, pending.size(), pending.begin());
  const std::optional<gif::TImageRecord> image = gif::ReadImage({position, end}, pending);
  if (!image) {
    position = end;
    return false;
  }
  TFrameDecode decode;
  BeginRead(*image, globalPalette, decode);
  decode.Run();
  EndRead(decode);
  position = image->data.data() + image->data.size();
  return true;
}

void TFrame::BeginRead(const gif::TImageRecord& image, const std::uint8_t* globalPalette,
                       TFrameDecode& decode) {
  FLeft = image.left;
  FTop = image.top;
  FWidth = image.width;
  FHeight = image.height;
  FInterlaced = image.interlaced;
  FHasLocalPalette = image.colorBits != 0;
  FColorBits = image.colorBits;
  if (FHasLocalPalette) {
    FLocalPalette = std::make_unique<std::array<std::uint8_t, 768>>();
    std::copy(image.localTable.begin(), image.localTable.end(), FLocalPalette->begin());
    FPalette = FLocalPalette->data();
  } else {
    FPalette = globalPalette;
  }
  FDisposal = image.disposal;
  FDelay = image.delay;
  FTransparent = image.transparent;
  FTransparentIndex = image.transparentIndex;
  if (FDisposal == 3) MakeSavedBitmaps();

  decode.frame = this;
  decode.data = image.data;
  decode.stride8 = gif::Stride8(FWidth);
  decode.maskStride = gif::MaskStride(FWidth);
  decode.indices = vcl::TBuffer(static_cast<std::size_t>(decode.stride8) * FHeight);
  if (FTransparent) {
    FMask = std::make_unique<vcl::TBitmap>();
    decode.maskBits = vcl::TBuffer(static_cast<std::size_t>(decode.maskStride) * FHeight);
  }
  decode.colorBits = FHasLocalPalette ? FColorBits : FOwner->FColorBits;
}

void TFrameDecode::Run() {
  const std::uint8_t* position = data.data();
  // Quirk "damaged-lzw-kept": whatever the data decodes to stays.
  gif::DecodeFacts facts;
  frame->Decompress(position, data.data() + data.size(), indices.data(),
                    frame->FTransparent ? maskBits.data() : nullptr, stride8, maskStride, &facts);
  const TFrame& f = *frame;
  blacken = f.FTransparent && f.FWidth > 0 && f.FHeight > 0
                ? HowToBlacken(indices.data(), stride8, maskBits.data(), maskStride, f.FWidth,
                               f.FHeight, f.FTransparentIndex, facts.maskExact)
                : TBlacken::kNothing;
}

void TFrame::EndRead(TFrameDecode& decode) {
  // A frame without pixels keeps its timing and disposal but no picture.
  if (FWidth == 0 || FHeight == 0) return;
  MakeBitmaps(decode);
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

void TFrame::MakeBitmaps(TFrameDecode& decode) {
  const std::uint8_t* indices = decode.indices.data();
  const std::uint8_t* maskBits = decode.maskBits.data();
  const int count = kPowersOfTwo[decode.colorBits];
  // Only the header and the `count` entries the header names are read.
  BITMAPINFO info;
  info.bmiHeader = TopDownHeader(FWidth, FHeight, 8, decode.stride8, count);
  FillColorTable(info.bmiColors, FPalette, count);
  // Transparent pixels become black in the picture (premultiplied): through
  // the table when the mask is exactly the pixels of the transparent index,
  // else by a blit of the mask below; an empty mask needs neither.
  const TBlacken blacken = decode.blacken;
  // As SetBitmapFromDIB, the table blackened in place once its palette is
  // taken.
  vcl::TPaletteEntries palette = PaletteEntriesOf(&info, count);
  if (blacken == TBlacken::kByTable && FTransparentIndex < count)
    info.bmiColors[FTransparentIndex] = {0, 0, 0, 0};
  MakeBitmap(*FBitmap, &info, std::move(palette), indices, false, &decode.indices);
  if (!FTransparent) return;

  info.bmiHeader = TopDownHeader(FWidth, FHeight, 1, decode.maskStride, 2);
  info.bmiColors[0] = {0, 0, 0, 0};
  info.bmiColors[1] = {255, 255, 255, 0};
  MakeBitmap(*FMask, &info, PaletteEntriesOf(&info, 2), maskBits, true, &decode.maskBits);
  // Drawing a frame reads its bitmaps by handle, so only this blit needs
  // their canvases. Drawing into the picture needs its 32-bit pixels:
  // refused by the memory bound, the frame would keep colours where it is
  // transparent.
  if (blacken == TBlacken::kByBlit && !BitBlt(FBitmap->Canvas()->Handle(), 0, 0, FWidth, FHeight,
                                              FMask->Canvas()->Handle(), 0, 0, DSTANDNOTSRC))
    throw vcl::EOutOfMemory();
}

void TFrame::SetBitmapFromDIB(vcl::TBitmap& bitmap, const BITMAPINFO* info, const void* bits,
                              int count, bool monochrome, int blackIndex, vcl::TBuffer* taken) {
  vcl::TPaletteEntries palette =
      count >= 1 && count <= 256 ? PaletteEntriesOf(info, count) : nullptr;
  if (blackIndex >= 0 && blackIndex < count) {
    BITMAPINFO blackened = *info;
    blackened.bmiColors[blackIndex] = {0, 0, 0, 0};
    MakeBitmap(bitmap, &blackened, std::move(palette), bits, monochrome, taken);
  } else {
    MakeBitmap(bitmap, info, std::move(palette), bits, monochrome, taken);
  }
}

void TFrame::MakeBitmap(vcl::TBitmap& bitmap, const BITMAPINFO* pixels,
                        vcl::TPaletteEntries palette, const void* bits, bool monochrome,
                        vcl::TBuffer* taken) {
  DeleteObject(bitmap.ReleaseHandle());
  // Made only if something asks for it.
  bitmap.SetPaletteEntries(std::move(palette));
  // The display is true colour and the bits come with their own colours, so
  // the bitmap is made in the screen's format (or, for a mask, that of a
  // fresh memory context: monochrome) without a context or a realised
  // palette: neither could change a pixel.
  const int format = monochrome ? 1 : 32;
  HBITMAP made;
  if (taken != nullptr && taken->data() == bits) {
    const std::size_t bytes = taken->size();
    made = gdi::CreateDIBitmapTakingAs(format, pixels, taken->Release(), bytes);
  } else {
    made =
        gdi::CreateDIBitmapAs(format, &pixels->bmiHeader, CBM_INIT, bits, pixels, DIB_RGB_COLORS);
  }
  // The platform's limits: a bitmap that cannot be made is out of memory.
  if (!made) throw vcl::EOutOfMemory();
  bitmap.SetHandle(made);
}

HPALETTE TFrame::CreateDIBPalette(const BITMAPINFO* info, int count) {
  if (count < 0 || count > 256) return HPALETTE{};  // more than a table holds
  std::array<PALETTEENTRY, 256> entries;
  for (int i = 0; i < count; ++i) entries[i] = PaletteEntry(info, i);
  return vcl::CreatePaletteOf(std::span(entries).first(static_cast<std::size_t>(count)));
}
