// TFrame: reading one image (descriptor, colour table, image data) into a
// screen bitmap and a transparency mask.
#include "gif/frame.h"

#include <algorithm>
#include <cstring>

#include "gif/gif_image.h"
#include "gif/lzw_decoder.h"
#include "platform/vcl/memory.h"
#include "platform/vcl/sysutils.h"

namespace {
constexpr std::array<std::uint16_t, 16> kPowersOfTwo = {
    1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768};

std::uint16_t Word(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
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
  // The caller has checked that the descriptor and any local table lie in
  // the data.
  std::array<std::uint8_t, 10> descriptor;
  std::memcpy(descriptor.data(), position, descriptor.size());
  position += descriptor.size();
  if (descriptor[0] != 0x2C) return false;
  FLeft = Word(&descriptor[1]);
  FTop = Word(&descriptor[3]);
  FWidth = Word(&descriptor[5]);
  FHeight = Word(&descriptor[7]);
  const std::uint8_t packed = descriptor[9];
  if (packed & 0x80) {
    FHasLocalPalette = true;
    FColorBits = (packed & 7) + 1;
    FLocalPalette = std::make_unique<std::array<std::uint8_t, 768>>();
    const std::size_t bytes = 3u * kPowersOfTwo[FColorBits];
    std::memcpy(FLocalPalette->data(), position, bytes);
    position += bytes;
    FPalette = FLocalPalette->data();
  } else {
    FHasLocalPalette = false;
    FPalette = globalPalette;
    FColorBits = 0;
  }
  FInterlaced = (packed & 0x40) != 0;
  const int disposal = (control[1] >> 2) & 7;
  FDisposal = static_cast<std::uint8_t>(disposal <= 3 ? disposal : 2);
  FDelay = std::max(Word(&control[2]) * 10, 1);
  FTransparent = (control[1] & 1) != 0;
  FTransparentIndex = control[4];

  if (FDisposal == 3) {
    FSavedBitmap = std::make_unique<vcl::TBitmap>();
    FSavedBitmap->SetWidth(FWidth);
    FSavedBitmap->SetHeight(FHeight);
    FSavedMask = std::make_unique<vcl::TBitmap>();
    FSavedMask->SetMonochrome(true);
    FSavedMask->SetWidth(FWidth);
    FSavedMask->SetHeight(FHeight);
  }

  const int stride8 = (FWidth + 3) / 4 * 4;
  const int maskStride = (FWidth + 31) / 32 * 4;
  vcl::TBuffer indices(static_cast<std::size_t>(stride8) * FHeight);
  vcl::TBuffer maskBits;
  if (FTransparent) {
    FMask = std::make_unique<vcl::TBitmap>();
    maskBits = vcl::TBuffer(static_cast<std::size_t>(maskStride) * FHeight);
  }
  auto info = std::make_unique<BITMAPINFO>();

  Decompress(position, end, indices.data(), FTransparent ? maskBits.data() : nullptr, stride8,
             maskStride);
  // A frame without pixels keeps its timing and disposal but no picture.
  if (FWidth == 0 || FHeight == 0) return true;

  const int colorBits = FHasLocalPalette ? FColorBits : FOwner->FColorBits;
  const int count = kPowersOfTwo[colorBits];
  BITMAPINFOHEADER& h = info->bmiHeader;
  h.biSize = 40;
  h.biWidth = FWidth;
  h.biHeight = -FHeight;
  h.biPlanes = 1;
  h.biBitCount = 8;
  h.biCompression = BI_RGB;
  h.biSizeImage = static_cast<DWORD>(stride8) * FHeight;
  h.biClrUsed = static_cast<DWORD>(count);
  for (int i = 0; i < count; ++i) {
    info->bmiColors[i] = {FPalette[3 * i + 2], FPalette[3 * i + 1], FPalette[3 * i], 0};
  }
  SetBitmapFromDIB(*FBitmap, info.get(), indices.data(), count);

  if (FTransparent) {
    *info = BITMAPINFO{};
    h.biSize = 40;
    h.biWidth = FWidth;
    h.biHeight = -FHeight;
    h.biPlanes = 1;
    h.biBitCount = 1;
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(maskStride) * FHeight;
    h.biClrUsed = 2;
    info->bmiColors[0] = {0, 0, 0, 0};
    info->bmiColors[1] = {255, 255, 255, 0};
    SetBitmapFromDIB(*FMask, info.get(), maskBits.data(), 2, true);
    // Transparent pixels become black in the picture: premultiplied.
    BitBlt(FBitmap->Canvas()->Handle(), 0, 0, FWidth, FHeight, FMask->Canvas()->Handle(), 0, 0,
           DSTANDNOTSRC);
  }
  return true;
}

void TFrame::SetBitmapFromDIB(vcl::TBitmap& bitmap, const BITMAPINFO* info, const void* bits,
                              int count, bool monochrome) {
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
  HBITMAP made = CreateDIBitmap(target, &info->bmiHeader, CBM_INIT, bits, info, DIB_RGB_COLORS);
  if (monochrome) DeleteDC(target);
  SelectPalette(screen, old, FALSE);
  // The platform's limits: a bitmap that cannot be made is out of memory.
  if (!made) throw vcl::EOutOfMemory();
  bitmap.SetHandle(made);
}

HPALETTE TFrame::CreateDIBPalette(const BITMAPINFO* info, int count) {
  const std::size_t bytes = 8 + 4 * static_cast<std::size_t>(count);
  vcl::TBuffer block(bytes);
  auto* palette = reinterpret_cast<LOGPALETTE*>(block.data());
  palette->palVersion = 0x300;
  palette->palNumEntries = static_cast<WORD>(count);
  PALETTEENTRY* entries = palette->palPalEntry;
  for (int i = 0; i < count; ++i) {
    const RGBQUAD& q = info->bmiColors[i];
    entries[i] = {q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
  }
  return CreatePalette(palette);
}
