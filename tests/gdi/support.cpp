/*
 * Checks for leaked objects around each test, reads and writes single pixels, and models the blits
 * slowly but plainly so that the real ones can be compared with them. A comparison takes a
 * Snapshot of the bitmaps, runs the reference blit on that copy and the real blit on the bitmap,
 * then passes both images to FirstDifference. The reference code works one pixel at a time on
 * Image and DcState values and calls no drawing function of the layer. Pixels are plain numbers
 * throughout: 0 or 1 in mono images, a 32-bit word in colour ones.
 */
#include "support.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/gdi/kernels_average.h"
#include "platform/gdi/kernels_lookup.h"

namespace gditest {

// A fatal failure or a skip here keeps the test body from running, though TearDown still runs.
// Objects left over from earlier therefore show up before they can confuse this test's counts.
void GdiTest::SetUp() {
  ASSERT_EQ(gdi::LiveObjects(), gdi::ObjectCounts{});
  ASSERT_EQ(gdi::LiveMemory(), 0u);
  // VANTOREL_TEST_LOOKUP: the suite with indices looked up another way
  // than the best this processor has (ctest runs it once per way).
  if (const char* name = std::getenv("VANTOREL_TEST_LOOKUP")) {
    // An unknown name fails the test, so a misspelt variable cannot pass unnoticed; a known way
    // that this processor lacks only skips it.
    const auto way = gdi::kernels::LookupNamed(name);
    ASSERT_TRUE(way) << "VANTOREL_TEST_LOOKUP=" << name;
    if (!gdi::kernels::SetLookupForTesting(*way)) GTEST_SKIP() << name << ": not on this processor";
  }
}

// Resets the chosen kernels first, so that one test's choice does not reach the next. The counts
// are compared one by one, so a leak names its kind.
void GdiTest::TearDown() {
  gdi::kernels::ResetLookupForTesting();
  gdi::kernels::ResetAverageWayForTesting();
  const gdi::ObjectCounts live = gdi::LiveObjects();
  EXPECT_EQ(live.dcs, 0);
  EXPECT_EQ(live.screenDcs, 0);
  EXPECT_EQ(live.bitmaps, 0);
  EXPECT_EQ(live.palettes, 0);
  EXPECT_EQ(gdi::LiveMemory(), 0u);
}

MemoryBitmap::MemoryBitmap(int width, int height, int bitsPerPixel)
    : dc_(CreateCompatibleDC(0)),
      bitmap_(CreateBitmap(width, height, 1, static_cast<UINT>(bitsPerPixel), nullptr)),
      width_(width),
      height_(height) {
  old_ = SelectObject(dc_, bitmap_);
  // EXPECT is used because the ASSERT macros return from the function, which a constructor does
  // not allow.
  EXPECT_TRUE(dc_);
  EXPECT_TRUE(bitmap_);
  EXPECT_TRUE(old_);
}

MemoryBitmap::~MemoryBitmap() {
  // The old bitmap must come back before the delete can succeed. The check also fails if the test
  // left some other bitmap selected.
  EXPECT_EQ(SelectObject(dc_, old_), bitmap_);
  EXPECT_TRUE(DeleteObject(bitmap_));
  EXPECT_TRUE(DeleteDC(dc_));
}

// There is no range check: x and y must lie inside the bitmap. A colour pixel comes back as the
// whole 32-bit word, so a stray top byte would be seen.
std::uint32_t GetPixel(HBITMAP bitmap, int x, int y) {
  const gdi::BitmapView v = gdi::ViewBitmap(bitmap);
  const std::uint8_t* row = v.bits + static_cast<std::size_t>(y) * v.stride;
  if (v.bitsPerPixel == 32) {
    std::uint32_t p;
    std::memcpy(&p, row + 4 * static_cast<std::size_t>(x), 4);
    return p;
  }
  // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted right by 5.
  return (row[x / 8] >> (7 - x % 8)) & 1u;
}

void SetPixel(HBITMAP bitmap, int x, int y, std::uint32_t value) {
  const gdi::BitmapView v = gdi::ViewBitmap(bitmap);
  std::uint8_t* row = v.bits + static_cast<std::size_t>(y) * v.stride;
  if (v.bitsPerPixel == 32) {
    std::memcpy(row + 4 * static_cast<std::size_t>(x), &value, 4);
    return;
  }
  const auto bit = static_cast<std::uint8_t>(0x80u >> (x % 8));
  // Any non-zero value sets the bit. For x = 10 the mask is 0x20 in byte 1, and the other seven
  // pixels of the byte are kept.
  row[x / 8] = static_cast<std::uint8_t>(value ? row[x / 8] | bit : row[x / 8] & ~bit);
}

void FillAll(HBITMAP bitmap, std::uint32_t value) {
  const gdi::BitmapView v = gdi::ViewBitmap(bitmap);
  for (int y = 0; y < v.height; ++y)
    for (int x = 0; x < v.width; ++x) SetPixel(bitmap, x, y, value);
}

void FillRandom(HBITMAP bitmap, std::mt19937& rng) {
  // A short list makes equal colours frequent. Colour to mono conversion tests for equality with
  // the background colour, which arbitrary 24-bit values would hardly ever meet.
  static constexpr std::uint32_t kColours[] = {0x000000, 0xFFFFFF, 0x123456, 0xFF00FF,
                                               0x00FF00, 0x808080, 0xF0F0F0, 0x0F0F0F};
  const gdi::BitmapView v = gdi::ViewBitmap(bitmap);
  for (int y = 0; y < v.height; ++y) {
    for (int x = 0; x < v.width; ++x) {
      const std::uint32_t r = rng();
      SetPixel(bitmap, x, y, v.bitsPerPixel == 32 ? kColours[r % 8] : (r >> 7) & 1u);
    }
  }
}

Image Snapshot(HBITMAP bitmap) {
  const gdi::BitmapView v = gdi::ViewBitmap(bitmap);
  Image image;
  image.width = v.width;
  image.height = v.height;
  image.bpp = v.bitsPerPixel;
  image.px.resize(static_cast<std::size_t>(v.width) * v.height);
  for (int y = 0; y < v.height; ++y)
    for (int x = 0; x < v.width; ++x) image.at(x, y) = GetPixel(bitmap, x, y);
  return image;
}

std::string FirstDifference(const Image& e, const Image& a) {
  std::ostringstream out;
  // Shapes are compared first, since the loops below use the expected size to index both images.
  // An empty string means equal.
  if (e.width != a.width || e.height != a.height || e.bpp != a.bpp) {
    out << "shape " << e.width << "x" << e.height << "/" << e.bpp << " vs " << a.width << "x"
        << a.height << "/" << a.bpp;
    return out.str();
  }
  for (int y = 0; y < e.height; ++y) {
    for (int x = 0; x < e.width; ++x) {
      if (e.at(x, y) != a.at(x, y)) {
        out << "pixel (" << x << ", " << y << "): expected 0x" << std::hex << e.at(x, y)
            << ", got 0x" << a.at(x, y);
        return out.str();
      }
    }
  }
  return {};
}

namespace {

std::uint32_t ApplyRop(DWORD rop, std::uint32_t d, std::uint32_t s, int bpp) {
  const std::uint32_t all = bpp == 32 ? 0xFFFFFFu : 1u;
  switch (rop) {
    case SRCCOPY:
      return s;
    case SRCAND:
      return d & s;
    case SRCINVERT:
      return d ^ s;
    case DSTANDNOTSRC:
      // The complement sets the bits above the pixel too, so the result is cut to 24 bits, or to 1
      // for mono.
      return d & ~s & all;
    case BLACKNESS:
      return 0;
    case WHITENESS:
      return all;
  }
  ADD_FAILURE() << "reference: unknown rop";
  return d;
}

std::uint32_t Convert(std::uint32_t s, int srcBpp, int dstBpp, const DcState& d,
                      const DcState& src) {
  // Mono to colour uses the destination's colours: 1 becomes background and 0 text. Colour to mono
  // uses the source's background: pixels equal to it become 1, others 0.
  if (srcBpp == dstBpp) return s;
  if (srcBpp == 1) return s ? Pixel(d.bk) : Pixel(d.text);
  return s == Pixel(src.bk) ? 1u : 0u;
}

// X and Y already include the viewport origin, while the clip box is in device coordinates with
// right and bottom exclusive.
bool InsideDestination(const Image& dst, const DcState& d, std::int64_t X, std::int64_t Y) {
  if (X < 0 || Y < 0 || X >= dst.width || Y >= dst.height) return false;
  if (d.clipped && (X < d.clipLeft || X >= d.clipRight || Y < d.clipTop || Y >= d.clipBottom))
    return false;
  return true;
}

// Source span of destination offset i on one axis, cut to [0, size).
void Span(std::int64_t i, std::int64_t dExt, std::int64_t s0, std::int64_t sExt, std::int64_t size,
          bool combine, std::int64_t* a, std::int64_t* b) {
  *a = s0 + i * sExt / dExt;
  *b = (combine && sExt > dExt) ? s0 + (i + 1) * sExt / dExt : *a + 1;
  *a = std::max<std::int64_t>(*a, 0);
  *b = std::min<std::int64_t>(*b, size);
}

}  // namespace

// The source must be a separate image: with an overlap in the same one, later pixels would read
// what earlier ones wrote.
void ReferenceBitBlt(Image& dst, const DcState& d, int x, int y, int w, int h, const Image& src,
                     const DcState& s, int sx, int sy, DWORD rop) {
  const bool noSource = rop == BLACKNESS || rop == WHITENESS;
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      // Summed in 64 bits so that extreme coordinates and origins cannot overflow.
      const std::int64_t X = std::int64_t{x} + i + d.originX;
      const std::int64_t Y = std::int64_t{y} + j + d.originY;
      if (!InsideDestination(dst, d, X, Y)) continue;
      std::uint32_t value = 0;
      if (!noSource) {
        const std::int64_t SX = std::int64_t{sx} + i + s.originX;
        const std::int64_t SY = std::int64_t{sy} + j + s.originY;
        // A destination pixel whose source lies outside the image keeps its value.
        if (SX < 0 || SY < 0 || SX >= src.width || SY >= src.height) continue;
        value = Convert(src.at(static_cast<int>(SX), static_cast<int>(SY)), src.bpp, dst.bpp, d, s);
      }
      std::uint32_t& p = dst.at(static_cast<int>(X), static_cast<int>(Y));
      p = ApplyRop(rop, p, value, dst.bpp);
    }
  }
}

void ReferenceStretchBlt(Image& dst, const DcState& d, int x, int y, int w, int h, const Image& src,
                         const DcState& s, int sx, int sy, int sw, int sh, DWORD rop) {
  // Equal sizes need no scaling, so the stretch mode plays no part.
  if (rop == BLACKNESS || rop == WHITENESS || (w == sw && h == sh)) {
    ReferenceBitBlt(dst, d, x, y, w, h, src, s, sx, sy, rop);
    return;
  }
  const bool combine = d.mode != COLORONCOLOR;
  const bool useOr = d.mode == WHITEONBLACK;
  const std::uint32_t all = src.bpp == 32 ? 0xFFFFFFu : 1u;
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      const std::int64_t X = std::int64_t{x} + i + d.originX;
      const std::int64_t Y = std::int64_t{y} + j + d.originY;
      if (!InsideDestination(dst, d, X, Y)) continue;
      std::int64_t xa, xb, ya, yb;
      // Shrinking 5 pixels to 2 from offset 0 gives the spans [0, 2) and [2, 5), without gap or
      // overlap. When enlarging, or without combining, a span is one pixel.
      Span(i, w, std::int64_t{sx} + s.originX, sw, src.width, combine, &xa, &xb);
      Span(j, h, std::int64_t{sy} + s.originY, sh, src.height, combine, &ya, &yb);
      if (xa >= xb || ya >= yb) continue;
      // Combining starts from the value that changes nothing: 0 for OR, all ones for AND.
      std::uint32_t v =
          combine ? (useOr ? 0u : all) : src.at(static_cast<int>(xa), static_cast<int>(ya));
      if (combine) {
        for (auto yy = ya; yy < yb; ++yy)
          for (auto xx = xa; xx < xb; ++xx) {
            const std::uint32_t p = src.at(static_cast<int>(xx), static_cast<int>(yy));
            v = useOr ? v | p : v & p;
          }
      }
      std::uint32_t& p = dst.at(static_cast<int>(X), static_cast<int>(Y));
      // Pixels are combined in the source format and converted afterwards. Mono 1 and 0 under AND
      // give 0, hence the text colour, not a mix of both colours.
      p = ApplyRop(rop, p, Convert(v, src.bpp, dst.bpp, d, s), dst.bpp);
    }
  }
}

}  // namespace gditest
