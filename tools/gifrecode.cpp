// gifrecode IN OUT [--one-palette] [--interlace] [--repeat N]
// Loads IN through the GIF control on a headless screen and writes its
// frames (each frame's own picture, position, delay, disposal and
// transparency, and the file's loop count) through EncodeGIF to OUT. A
// transparent frame's clear pixels are given a colour that none of its
// opaque pixels has, and that colour is marked transparent. With --repeat N
// it also encodes N times and prints the median encode time in ns per pixel.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "gif/gif_image.h"
#include "platform/backend/headless/headless_backend.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/sysutils.h"

namespace {

struct TRecodeFrames {
  std::vector<std::unique_ptr<vcl::TBitmap>> copies;  // pictures of transparent frames
  std::vector<TGIFEncodeFrame> frames;
};

// A mask is white where the frame is clear; it may be colour or monochrome.
bool MaskedAt(const gdi::BitmapView& mask, int x, int y) {
  const std::uint8_t* row = mask.bits + mask.stride * static_cast<std::size_t>(y);
  if (mask.bitsPerPixel == 32)
    return (reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFF) != 0;
  return (row[x / 8] & (0x80 >> (x % 8))) != 0;
}

// Null, with a message, when a frame cannot be written as it shows.
std::unique_ptr<TRecodeFrames> FramesOf(TGIFImage& gif, bool interlace) {
  auto out = std::make_unique<TRecodeFrames>();
  out->frames.resize(static_cast<std::size_t>(gif.FFrameCount));
  for (int k = 1; k <= gif.FFrameCount; ++k) {
    TFrame& f = *gif.Frame(k);
    TGIFEncodeFrame& e = out->frames[static_cast<std::size_t>(k - 1)];
    e.Bitmap = f.FBitmap.get();
    e.Left = f.FLeft;
    e.Top = f.FTop;
    e.Delay = f.FDelay;
    e.Disposal = f.FDisposal;
    e.Interlaced = interlace;
    if (!f.FMask || f.FWidth <= 0 || f.FHeight <= 0) continue;
    const gdi::BitmapView picture = gdi::ViewBitmap(f.FBitmap->Handle());
    const gdi::BitmapView mask = gdi::ViewBitmap(f.FMask->Handle());
    if (picture.bits == nullptr || mask.bits == nullptr) {
      std::fprintf(stderr, "gifrecode: frame %d: the memory bound refuses its 32-bit pixels\n", k);
      return nullptr;
    }
    if (picture.bitsPerPixel != 32) {
      std::fprintf(stderr, "gifrecode: frame %d has an unexpected bitmap format\n", k);
      return nullptr;
    }
    auto pixel = [&](int x, int y) -> std::uint32_t& {
      return reinterpret_cast<std::uint32_t*>(picture.bits +
                                              picture.stride * static_cast<std::size_t>(y))[x];
    };
    std::unordered_set<std::uint32_t> opaque;
    for (int y = 0; y < f.FHeight; ++y)
      for (int x = 0; x < f.FWidth; ++x)
        if (!MaskedAt(mask, x, y)) opaque.insert(pixel(x, y) & 0xFFFFFF);
    if (opaque.size() >= 256) {
      std::fprintf(stderr, "gifrecode: frame %d has 256 opaque colours and clear pixels\n", k);
      return nullptr;
    }
    std::uint32_t clear = 0;
    while (opaque.count(clear) != 0) ++clear;
    auto copy = std::make_unique<vcl::TBitmap>();
    copy->SetSize(f.FWidth, f.FHeight);
    const gdi::BitmapView v = gdi::ViewBitmap(copy->Handle());
    for (int y = 0; y < f.FHeight; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(v.bits + v.stride * static_cast<std::size_t>(y));
      for (int x = 0; x < f.FWidth; ++x) row[x] = MaskedAt(mask, x, y) ? clear : pixel(x, y);
    }
    e.Bitmap = copy.get();
    e.Transparent = true;
    e.TransparentColor = ((clear & 0xFF) << 16) | (clear & 0xFF00) | ((clear >> 16) & 0xFF);
    out->copies.push_back(std::move(copy));
  }
  return out;
}

TGIFEncodeInfo InfoOf(TRecodeFrames& frames, std::uint16_t loopCount, bool onePalette) {
  TGIFEncodeInfo info;
  info.FrameCount = static_cast<std::int32_t>(frames.frames.size());
  for (std::size_t k = 0; k < frames.frames.size(); ++k) info.Frames[k] = &frames.frames[k];
  info.LoopCount = loopCount;
  info.OnePalette = onePalette;
  return info;
}

}  // namespace

// What the memory bound refuses (a load that fits, its frames' pixels
// beside it that do not) ends the tool with a message, not an abort.
int main(int argc, char** argv) try {
  if (argc < 3) {
    std::fprintf(stderr, "usage: gifrecode IN OUT [--one-palette] [--interlace] [--repeat N]\n");
    return 2;
  }
  const std::string in = argv[1];
  const std::string out = argv[2];
  bool onePalette = false;
  bool interlace = false;
  int repeat = 0;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--one-palette") == 0) {
      onePalette = true;
    } else if (std::strcmp(argv[i], "--interlace") == 0) {
      interlace = true;
    } else if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "gifrecode: unknown argument %s\n", argv[i]);
      return 2;
    }
  }

  vcl::TApplicationScope scope(std::make_unique<headless::THeadlessBackend>());
  auto* form = vcl::Create<vcl::TForm>(vcl::Application);
  form->SetBounds(0, 0, 104, 71);
  auto* gif = vcl::Create<TGIFImage>(form);
  gif->SetParent(form);
  if (!gif->LoadFromFile(in)) {
    std::fprintf(stderr, "gifrecode: cannot load %s (status %d)\n", in.c_str(), gif->FStatus);
    return 1;
  }
  std::unique_ptr<TRecodeFrames> frames = FramesOf(*gif, interlace);
  if (!frames) return 1;
  // The file's repeat count; a file without one plays once.
  const auto loopCount = static_cast<std::uint16_t>(gif->FLoopCount);

  // The control's own stream receives the bytes: a second control writes,
  // so that the loaded frames stay as they are.
  auto* writer = vcl::Create<TGIFImage>(form);
  TGIFEncodeInfo info = InfoOf(*frames, loopCount, onePalette);
  if (!writer->EncodeGIF(info)) {
    std::fprintf(stderr, "gifrecode: EncodeGIF failed with status %d\n", writer->FStatus);
    return 1;
  }
  {
    std::ofstream file(out, std::ios::binary);
    file.write(reinterpret_cast<const char*>(writer->FStream->Memory()),
               static_cast<std::streamsize>(writer->FStream->Size()));
    if (!file) {
      std::fprintf(stderr, "gifrecode: cannot write %s\n", out.c_str());
      return 1;
    }
  }
  const char* tables = info.FrameCount == 0                      ? "no frames"
                       : info.FrameCount > 1 && !info.OnePalette ? "local tables"
                                                                 : "one table";
  std::printf("frames %d bytes %zu %s\n", info.FrameCount, writer->FStream->Size(), tables);

  if (repeat > 0) {
    double pixels = 0;
    for (const TGIFEncodeFrame& f : frames->frames)
      pixels += double(f.Bitmap->Width()) * f.Bitmap->Height();
    std::vector<double> times;
    for (int i = 0; i < repeat; ++i) {
      TGIFEncodeInfo again = InfoOf(*frames, loopCount, onePalette);
      const auto start = std::chrono::steady_clock::now();
      const bool ok = writer->EncodeGIF(again);
      const auto stop = std::chrono::steady_clock::now();
      if (!ok) return 1;
      times.push_back(std::chrono::duration<double, std::nano>(stop - start).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("%.3f ns/pixel\n", pixels > 0 ? times[times.size() / 2] / pixels : 0.0);
  }
  return 0;
} catch (const vcl::EOutOfMemory&) {
  std::fprintf(stderr, "gifrecode: refused by the memory bound\n");
  return 1;
}
