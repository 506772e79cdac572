// gifframes FILE OUTDIR [--repeat N]
// Loads FILE through the GIF control on a headless screen and writes every
// composed frame, in the order the animation shows them, as OUTDIR/NNN.pam
// (RGB_ALPHA; alpha 0 where the composite's mask is white). With --repeat N
// it only loads N times and prints the median load time in ns per pixel.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gif/gif_image.h"
#include "platform/backend/headless/headless_backend.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/sysutils.h"

namespace {

// Returns a 32-bit pixel as the whole stored word and treats other depths as one bit per pixel,
// leftmost in the high bit: x = 10 tests 0x20 in byte 1. A set bit counts as white.
std::uint32_t Pixel(const gdi::BitmapView& v, int x, int y) {
  const std::uint8_t* row = v.bits + v.stride * static_cast<std::size_t>(y);
  if (v.bitsPerPixel == 32) return reinterpret_cast<const std::uint32_t*>(row)[x];
  return (row[x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFFu : 0u;
}

bool WritePam(const std::string& path, const TGIFImage& gif) {
  const int w = gif.FImageWidth;
  const int h = gif.FImageHeight;
  gdi::BitmapView image = gdi::ViewBitmap(gdi::CurrentBitmap(gif.FImageDC));
  gdi::BitmapView mask =
      gif.FMaskDC ? gdi::ViewBitmap(gdi::CurrentBitmap(gif.FMaskDC)) : gdi::BitmapView{};
  // A composite kept a byte a pixel whose 32-bit pixels the bound refuses.
  if ((gif.FImageDC && image.bits == nullptr) || (gif.FMaskDC && mask.bits == nullptr))
    throw vcl::EOutOfMemory();
  std::vector<std::uint8_t> data(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = image.bits ? Pixel(image, x, y) : 0;
      std::uint8_t* d = &data[(static_cast<std::size_t>(y) * w + x) * 4];
      d[0] = static_cast<std::uint8_t>(p >> 16);
      d[1] = static_cast<std::uint8_t>(p >> 8);
      d[2] = static_cast<std::uint8_t>(p);
      d[3] = (mask.bits && Pixel(mask, x, y)) ? 0 : 255;
    }
  }
  std::ofstream out(path, std::ios::binary);
  out << "P7\nWIDTH " << w << "\nHEIGHT " << h
      << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(out);
}

}  // namespace

// A file the memory bound cannot hold (its bytes, or the pixels of a view
// beside the load) ends the tool with a message, not an abort.
int main(int argc, char** argv) try {
  if (argc < 3) {
    std::fprintf(stderr, "usage: gifframes FILE OUTDIR [--repeat N]\n");
    return 2;
  }
  const std::string file = argv[1];
  const std::string outdir = argv[2];
  int repeat = 0;
  if (argc >= 5 && std::strcmp(argv[3], "--repeat") == 0) repeat = std::max(1, std::atoi(argv[4]));

  vcl::TApplicationScope scope(std::make_unique<headless::THeadlessBackend>());
  auto* form = vcl::Create<vcl::TForm>(vcl::Application);
  form->SetBounds(0, 0, 104, 71);
  auto* gif = vcl::Create<TGIFImage>(form);
  gif->SetParent(form);

  if (repeat > 0) {
    std::vector<double> times;
    double pixels = 0;
    for (int i = 0; i < repeat; ++i) {
      auto start = std::chrono::steady_clock::now();
      const bool ok = gif->LoadFromFile(file);
      auto stop = std::chrono::steady_clock::now();
      if (!ok) {
        std::printf("load failed status %d\n", gif->FStatus);
        return 1;
      }
      times.push_back(std::chrono::duration<double, std::nano>(stop - start).count());
      pixels = 0;
      for (int k = 1; k <= gif->FFrameCount; ++k)
        pixels += double(gif->Frame(k)->FWidth) * gif->Frame(k)->FHeight;
      gif->Clear();
    }
    std::sort(times.begin(), times.end());
    std::printf("%.3f ns/pixel\n", pixels > 0 ? times[times.size() / 2] / pixels : 0.0);
    return 0;
  }

  if (!gif->LoadFromFile(file)) {
    std::printf("load failed status %d\n", gif->FStatus);
    return 1;
  }
  std::printf("size %d %d frames %d loop %d status %d\n", gif->FImageWidth, gif->FImageHeight,
              gif->FFrameCount, gif->FLoopCount, gif->FStatus);
  for (int k = 1; k <= gif->FFrameCount; ++k) {
    const TFrame& f = *gif->Frame(k);
    std::printf("frame %d delay %d disposal %d\n", k, f.FDelay, f.FDisposal);
  }
  char name[32];
  // A file without images has no frame to write.
  for (int k = 1; k <= gif->FFrameCount; ++k) {
    if (k > 1) {
      gif->DisposeFrame(k - 1);
      gif->FCurrentFrame = k;
      gif->DrawCurrentFrame();
    }
    std::snprintf(name, sizeof name, "/%03d.pam", k);
    if (!WritePam(outdir + name, *gif)) {
      std::fprintf(stderr, "gifframes: cannot write %s%s\n", outdir.c_str(), name);
      return 1;
    }
  }
  return 0;
} catch (const vcl::EOutOfMemory&) {
  std::fprintf(stderr, "gifframes: %s is more than the memory bound holds\n", argv[1]);
  return 1;
} catch (const vcl::Exception& e) {
  std::fprintf(stderr, "gifframes: %s: %s\n", argv[1], e.Message().c_str());
  return 1;
}
