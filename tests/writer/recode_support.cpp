/*
 * Turns the control's bitmaps into plain pixel arrays, so that tests can compare pictures and feed
 * loaded frames back to the writer. ReadBitmap serves both paths: Composite and ComposedFrames
 * take what the control shows, with the mask folded in, while FramesOf takes each frame's own
 * bitmap and mask. ComposedFrames steps and redraws the control it is given; FramesOf leaves its
 * control alone and fills a list.
 */
#include <unistd.h>

#include "tests/writer/recode_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unordered_set>

namespace writer_test {

namespace {

// A bitmap without bits gives an empty 0x0 raster, which FramesOf also uses to mean that a frame
// has no mask.
TRaster ReadBitmap(HBITMAP bitmap) {
  const gdi::BitmapView v = gdi::ViewBitmap(bitmap);
  TRaster r;
  if (v.bits == nullptr) return r;
  r.width = v.width;
  r.height = v.height;
  r.px.reserve(static_cast<std::size_t>(v.width) * static_cast<std::size_t>(v.height));
  for (int y = 0; y < v.height; ++y) {
    const std::uint8_t* row = v.bits + v.stride * static_cast<std::size_t>(y);
    for (int x = 0; x < v.width; ++x) {
      // Dropping the top byte keeps a real pixel from ever equalling kClear. Anything but 32 bits
      // is read as one bit per pixel, leftmost pixel in the high bit: x = 10 is bit 0x20 of byte
      // 1.
      if (v.bitsPerPixel == 32)
        r.px.push_back(reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFF);
      else
        r.px.push_back((row[x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFFu : 0u);
    }
  }
  return r;
}

}  // namespace

TRaster Composite(const TGIFImage& gif) {
  TRaster image = ReadBitmap(gdi::CurrentBitmap(gif.FImageDC));
  if (gif.FMaskDC == 0) return image;
  const TRaster mask = ReadBitmap(gdi::CurrentBitmap(gif.FMaskDC));
  for (std::size_t i = 0; i < image.px.size() && i < mask.px.size(); ++i)
    if (mask.px[i] != 0) image.px[i] = kClear;
  return image;
}

std::vector<TRaster> ComposedFrames(TGIFImage& gif) {
  std::vector<TRaster> out{Composite(gif)};
  // Frame 1 must already be showing on entry. The old frame is disposed of before the next is
  // drawn, and the control is left on its last frame.
  for (int k = 2; k <= gif.FFrameCount; ++k) {
    gif.DisposeFrame(k - 1);
    gif.FCurrentFrame = k;
    gif.DrawCurrentFrame();
    out.push_back(Composite(gif));
  }
  return out;
}

std::string RasterDiff(const TRaster& got, const TRaster& want) {
  std::ostringstream s;
  // Only a larger `got` is an error here; a smaller one is compared over its own area.
  if (got.width > want.width || got.height > want.height) {
    s << "size " << got.width << "x" << got.height << ", want " << want.width << "x" << want.height;
    return s.str();
  }
  int reported = 0;
  for (int y = 0; y < got.height; ++y) {
    for (int x = 0; x < got.width; ++x) {
      if (got.at(x, y) == want.at(x, y)) continue;
      if (++reported > 5) return s.str() + " ...";
      s << std::hex << " (" << std::dec << x << "," << y << ") " << std::hex << got.at(x, y)
        << " want " << want.at(x, y) << ";";
    }
  }
  return s.str();
}

bool FramesOf(const TGIFImage& gif, bool interlaced, TFrameList& list) {
  for (int k = 1; k <= gif.FFrameCount; ++k) {
    const TFrame& f = *gif.Frame(k);
    if (f.FWidth <= 0 || f.FHeight <= 0) return false;
    TRaster picture = ReadBitmap(f.FBitmap->Handle());
    const TRaster mask = f.FMask ? ReadBitmap(f.FMask->Handle()) : TRaster{};
    std::uint32_t clear = 0;
    if (!mask.px.empty()) {
      std::unordered_set<std::uint32_t> opaque;
      for (std::size_t i = 0; i < picture.px.size(); ++i)
        if (mask.px[i] == 0) opaque.insert(picture.px[i]);
      // With at most 255 opaque colours the search below ends at 255 or lower, and the clear
      // colour still fits in the table. Opaque colours 0, 1 and 5 give clear = 2. On this return
      // the list keeps the frames already added.
      if (opaque.size() >= 256) return false;
      while (opaque.count(clear) != 0) ++clear;
      for (std::size_t i = 0; i < picture.px.size(); ++i)
        if (mask.px[i] != 0) picture.px[i] = clear;
    }
    TGIFEncodeFrame& e = list.Add(f.FWidth, f.FHeight, picture.px);
    e.Left = f.FLeft;
    e.Top = f.FTop;
    e.Delay = f.FDelay;
    e.Disposal = f.FDisposal;
    e.Interlaced = interlaced;
    e.Transparent = !mask.px.empty();
    e.TransparentColor = ToTColor(clear);
  }
  return true;
}

bool LoadBytes(TGIFImage& gif, const TBytes& bytes, const std::string& name) {
  // ctest runs the cases as parallel processes: each needs a file of its own.
  const std::string path = ::testing::TempDir() + "/" + std::to_string(::getpid()) + "-" + name;
  {
    // The inner scope closes the file, so its bytes are flushed before the control opens it.
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  const bool ok = gif.LoadFromFile(path);
  std::remove(path.c_str());
  return ok;
}

}  // namespace writer_test
