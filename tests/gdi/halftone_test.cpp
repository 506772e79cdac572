// HALFTONE and gdi::MaskedAverageBlt against a plain double-precision
// reference: each destination pixel the mean of the source area that maps
// onto it when either axis shrinks (a growing axis weighed by coverage as
// well), COLORONCOLOR's one pixel when neither does.
#include <cmath>
#include <optional>
#include <sstream>

#include "platform/gdi/kernels_average.h"
#include "support.h"

namespace gditest {
namespace {

using Halftone = GdiTest;

// Source pixels of destination pixel i along an axis, with their weights:
// by coverage when `area`, else COLORONCOLOR's one.
struct Tap {
  int at;
  double weight;
};
std::vector<Tap> Taps(std::int64_t i, std::int64_t dExt, std::int64_t s0, std::int64_t sExt,
                      int size, bool area) {
  std::vector<Tap> taps;
  if (!area) {
    const std::int64_t j = s0 + i * sExt / dExt;
    if (j >= 0 && j < size) taps.push_back({static_cast<int>(j), 1.0});
    return taps;
  }
  const double from = static_cast<double>(s0) + static_cast<double>(i) * sExt / dExt;
  const double to = static_cast<double>(s0) + static_cast<double>(i + 1) * sExt / dExt;
  for (int j = std::max(0, static_cast<int>(std::floor(from))); j < size && j < to; ++j) {
    const double w = std::min(to, j + 1.0) - std::max(from, static_cast<double>(j));
    if (w > 0) taps.push_back({j, w});
  }
  return taps;
}

struct Mean {
  double channel[4] = {};  // blue, green, red, opacity
  bool any = false;
};
// The mean over the area of destination pixel (X, Y) of the destination
// rectangle (device coordinates); opacity from the mask (0 opaque) if given.
Mean AreaMean(const Image& src, const Image* mask, std::int64_t X, std::int64_t Y,
              std::int64_t left, std::int64_t top, std::int64_t w, std::int64_t h, std::int64_t sx,
              std::int64_t sy, std::int64_t sw, std::int64_t sh) {
  Mean m;
  const bool area = sw > w || sh > h;
  const auto cols = Taps(X - left, w, sx, sw, src.width, area);
  const auto rows = Taps(Y - top, h, sy, sh, src.height, area);
  double total = 0;
  for (const Tap& r : rows) {
    for (const Tap& c : cols) {
      const double weight = r.weight * c.weight;
      const std::uint32_t p = src.at(c.at, r.at);
      for (int ch = 0; ch < 3; ++ch) m.channel[ch] += weight * ((p >> (8 * ch)) & 0xFF);
      if (mask != nullptr && mask->at(c.at, r.at) == 0) m.channel[3] += weight;
      total += weight;
    }
  }
  if (total == 0) return m;
  m.any = true;
  for (double& v : m.channel) v /= total;
  return m;
}

// Pixels equal but for channels within 1; "" when they are.
std::string Near(const Image& expected, const Image& actual) {
  for (int y = 0; y < expected.height; ++y) {
    for (int x = 0; x < expected.width; ++x) {
      const std::uint32_t e = expected.at(x, y), a = actual.at(x, y);
      for (int ch = 0; ch < 4; ++ch) {
        const int de = static_cast<int>((e >> (8 * ch)) & 0xFF);
        const int da = static_cast<int>((a >> (8 * ch)) & 0xFF);
        if (std::abs(de - da) > 1) {
          std::ostringstream out;
          out << std::hex << "(" << std::dec << x << ", " << y << ") expected 0x" << std::hex << e
              << " got 0x" << a;
          return out.str();
        }
      }
    }
  }
  return "";
}

// A random case: sizes, each axis shrinking or growing (about a third of
// the cases one of each), now and then by hundreds of rows, source reaching
// past the bitmap, origins and clips.
struct Case {
  int dw, dh, sbw, sbh;
  int x, y, w, h, sx, sy, sw, sh;
  int originX, originY;
  bool clip;
  int clipL, clipT, clipR, clipB;
  Case(std::mt19937& rng) {
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    dw = uniform(1, 40);
    dh = uniform(1, 14);
    sbw = uniform(1, 120);
    sbh = uniform(1, 60);
    w = uniform(1, 40);
    h = uniform(1, 14);
    // Mostly shrinking, by up to 12:1, sometimes growing.
    sw = uniform(0, 4) == 0 ? uniform(1, w) : uniform(w, 12 * w);
    sh = uniform(0, 4) == 0 ? uniform(1, h) : uniform(h, 8 * h);
    x = uniform(-8, dw);
    y = uniform(-4, dh);
    sx = uniform(-10, sbw);
    sy = uniform(-6, sbh);
    originX = uniform(-3, 3);
    originY = uniform(-3, 3);
    clip = uniform(0, 2) == 0;
    clipL = uniform(-5, dw);
    clipT = uniform(-5, dh);
    clipR = clipL + uniform(0, 40);
    clipB = clipT + uniform(0, 14);
    if (uniform(0, 24) == 0) {
      // Tall: a destination row weighs more rows than one sum holds.
      sbh = uniform(540, 700);
      h = uniform(1, 2);
      sh = uniform(260 * h, sbh);
      sy = uniform(-6, sbh - sh + 6);
    }
  }
  void Apply(HDC dc) const {
    SetViewportOrgEx(dc, originX, originY, nullptr);
    if (clip) IntersectClipRect(dc, clipL, clipT, clipR, clipB);
  }
  // Whether device pixel (X, Y) of a destination bitmap is drawn.
  bool Drawn(int X, int Y) const {
    const int left = x + originX, top = y + originY;
    if (X < left || X >= left + w || Y < top || Y >= top + h) return false;
    return !clip || (X >= clipL + originX && X < clipR + originX && Y >= clipT + originY &&
                     Y < clipB + originY);
  }
};

// Fills a colour bitmap with random pixels, or smooth ones (a mean of
// random values is near their middle; gradients test the weights).
void FillPicture(HBITMAP bitmap, int w, int h, std::mt19937& rng) {
  const bool smooth = rng() % 2 == 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::uint32_t v =
          smooth ? ((x * 7) & 0xFF) | ((y * 13) & 0xFF) << 8 | ((x * y) & 0xFF) << 16
                 : rng() & 0x00FFFFFF;
      SetPixel(bitmap, x, y, v);
    }
  }
}

// A colour source kept as indices: an 8-bit DIB large enough for it.
// blackZero: entry 0 black and a quarter of the pixels index 0.
HBITMAP IndexedPicture(int w, int h, std::mt19937& rng, bool blackZero = false) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = 40;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 8;
  for (auto& q : info.bmiColors) {
    const std::uint32_t r = rng();
    q = {static_cast<BYTE>(r), static_cast<BYTE>(r >> 8), static_cast<BYTE>(r >> 16), 0};
  }
  const std::size_t stride = (static_cast<std::size_t>(w) + 3) / 4 * 4;
  std::vector<std::uint8_t> bits(stride * h);
  for (auto& b : bits) b = static_cast<std::uint8_t>(blackZero && rng() % 4 == 0 ? 0 : rng());
  if (blackZero) info.bmiColors[0] = {0, 0, 0, 0};
  return CreateDIBitmap(0, &info.bmiHeader, CBM_INIT, bits.data(), &info, DIB_RGB_COLORS);
}

// A colour bitmap's pixels through GetDIBits, which leaves indices kept
// (a view would make the bitmap plain).
Image ReadKept(HBITMAP bitmap, int w, int h) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = 40;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  Image image{w, h, 32, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h)};
  GetDIBits(0, bitmap, 0, static_cast<UINT>(h), image.px.data(), &info, DIB_RGB_COLORS);
  return image;
}

TEST_F(Halftone, TheModeIsTakenAndKept) {
  MemoryBitmap d(2, 2, 32);
  EXPECT_EQ(SetStretchBltMode(d.dc(), HALFTONE), BLACKONWHITE);
  EXPECT_EQ(GetStretchBltMode(d.dc()), HALFTONE);
  EXPECT_EQ(SetStretchBltMode(d.dc(), HALFTONE + 1), 0);
  EXPECT_EQ(GetStretchBltMode(d.dc()), HALFTONE);
}

// Plain and indexed sources, SRCCOPY: within 1 per channel of the mean,
// pixels outside the drawn box or without source pixels untouched.
TEST_F(Halftone, EachPixelIsTheMeanOfItsArea) {
  std::mt19937 rng(25);
  for (int round = 0; round < 800; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    const Case c(rng);
    const bool indexed = round % 3 == 0;
    MemoryBitmap d(c.dw, c.dh, 32);
    FillRandom(d.bitmap(), rng);
    HDC sdc = CreateCompatibleDC(0);
    const int sbw = indexed ? std::max(c.sbw, 40) : c.sbw;
    const int sbh = indexed ? std::max(c.sbh, 40) : c.sbh;
    HBITMAP sbm = indexed ? IndexedPicture(sbw, sbh, rng) : CreateBitmap(sbw, sbh, 1, 32, nullptr);
    HBITMAP old = SelectObject(sdc, sbm);
    if (!indexed) FillPicture(sbm, sbw, sbh, rng);
    const Image src = ReadKept(sbm, sbw, sbh);
    EXPECT_EQ(gdi::HoldsIndices(sbm), indexed);
    Image expected = Snapshot(d.bitmap());
    for (int Y = 0; Y < c.dh; ++Y) {
      for (int X = 0; X < c.dw; ++X) {
        if (!c.Drawn(X, Y)) continue;
        const Mean m = AreaMean(src, nullptr, X, Y, c.x + c.originX, c.y + c.originY, c.w, c.h,
                                c.sx, c.sy, c.sw, c.sh);
        if (!m.any) continue;
        std::uint32_t p = 0;
        for (int ch = 0; ch < 3; ++ch)
          p |= static_cast<std::uint32_t>(std::lround(m.channel[ch])) << (8 * ch);
        expected.at(X, Y) = p;
      }
    }
    c.Apply(d.dc());
    SetStretchBltMode(d.dc(), HALFTONE);
    ASSERT_TRUE(StretchBlt(d.dc(), c.x, c.y, c.w, c.h, sdc, c.sx, c.sy, c.sw, c.sh, SRCCOPY));
    ASSERT_EQ(Near(expected, Snapshot(d.bitmap())), "")
        << c.w << "x" << c.h << " from " << c.sw << "x" << c.sh << " at " << c.sx << ", " << c.sy;
    SelectObject(sdc, old);
    DeleteObject(sbm);
    DeleteDC(sdc);
  }
}

// Indexed pictures large enough for their rows to be looked up through the
// processor's permutes (ctest runs the suite once per way): the mean, and
// the very pixels of the same picture held as colours, plain and masked.
TEST_F(Halftone, LargeIndexedPicturesAverageAsTheirColours) {
  std::mt19937 rng(57);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    const int sbw = uniform(120, 700), sbh = uniform(80, 200);
    const int w = uniform(1, 110), h = uniform(1, 75);
    const int sx = uniform(-4, sbw / 4), sy = uniform(-4, sbh / 4);
    const int sw = uniform(w, sbw), sh = uniform(h, sbh);
    HDC sdc = CreateCompatibleDC(0);
    HBITMAP sbm = IndexedPicture(sbw, sbh, rng);
    HBITMAP old = SelectObject(sdc, sbm);
    const Image src = ReadKept(sbm, sbw, sbh);
    BITMAPINFO info{};
    info.bmiHeader = {40, sbw, -sbh, 1, 32, 0, 0, 0, 0, 0, 0};
    HDC pdc = CreateCompatibleDC(0);
    HBITMAP pbm =
        CreateDIBitmap(0, &info.bmiHeader, CBM_INIT, src.px.data(), &info, DIB_RGB_COLORS);
    HBITMAP pold = SelectObject(pdc, pbm);
    ASSERT_FALSE(gdi::HoldsIndices(pbm));
    MemoryBitmap d(112, 80, 32), fromPlain(112, 80, 32);
    FillRandom(d.bitmap(), rng);
    BitBlt(fromPlain.dc(), 0, 0, 112, 80, d.dc(), 0, 0, SRCCOPY);
    Image expected = Snapshot(d.bitmap());
    for (int Y = 1; Y < 1 + h; ++Y) {
      for (int X = 1; X < 1 + w; ++X) {
        const Mean m = AreaMean(src, nullptr, X, Y, 1, 1, w, h, sx, sy, sw, sh);
        if (!m.any) continue;
        std::uint32_t p = 0;
        for (int ch = 0; ch < 3; ++ch)
          p |= static_cast<std::uint32_t>(std::lround(m.channel[ch])) << (8 * ch);
        expected.at(X, Y) = p;
      }
    }
    for (HDC dc : {d.dc(), fromPlain.dc()}) SetStretchBltMode(dc, HALFTONE);
    ASSERT_TRUE(StretchBlt(d.dc(), 1, 1, w, h, sdc, sx, sy, sw, sh, SRCCOPY));
    ASSERT_TRUE(StretchBlt(fromPlain.dc(), 1, 1, w, h, pdc, sx, sy, sw, sh, SRCCOPY));
    EXPECT_TRUE(gdi::HoldsIndices(sbm));
    ASSERT_EQ(Near(expected, Snapshot(d.bitmap())), "")
        << w << "x" << h << " from " << sw << "x" << sh << " at " << sx << ", " << sy;
    ASSERT_EQ(FirstDifference(Snapshot(fromPlain.bitmap()), Snapshot(d.bitmap())), "");
    // Masked: the same pixels too.
    MemoryBitmap mask(sbw, sbh, 1);
    FillRandom(mask.bitmap(), rng);
    ASSERT_TRUE(gdi::MaskedAverageBlt(d.dc(), 0, 2, w, h, mask.dc(), sdc, sx, sy, sw, sh));
    ASSERT_TRUE(gdi::MaskedAverageBlt(fromPlain.dc(), 0, 2, w, h, mask.dc(), pdc, sx, sy, sw, sh));
    EXPECT_TRUE(gdi::HoldsIndices(sbm));
    ASSERT_EQ(FirstDifference(Snapshot(fromPlain.bitmap()), Snapshot(d.bitmap())), "") << "masked";
    SelectObject(pdc, pold);
    DeleteObject(pbm);
    DeleteDC(pdc);
    SelectObject(sdc, old);
    DeleteObject(sbm);
    DeleteDC(sdc);
  }
}

// Every way of the summing kernels the processor has gives the very same
// pixels, plain and masked, small and large, from colours and from indices.
TEST_F(Halftone, EveryKernelWayAgrees) {
  using gdi::kernels::AverageWay;
  std::mt19937 rng(58);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    Case c(rng);
    if (round % 4 == 0) {  // rows long enough for whole steps
      c.sbw = uniform(64, 500);
      c.sw = uniform(c.w, c.sbw);
    }
    const bool masked = round % 2 == 1;
    const bool indexed = round % 3 == 2;
    if (indexed) {  // large enough to be kept as indices
      c.sbw = std::max(c.sbw, 40);
      c.sbh = std::max(c.sbh, 40);
    }
    MemoryBitmap s(c.sbw, c.sbh, 32), mask(c.sbw, c.sbh, 1);
    FillPicture(s.bitmap(), c.sbw, c.sbh, rng);
    FillRandom(mask.bitmap(), rng);
    BitBlt(s.dc(), 0, 0, c.sbw, c.sbh, mask.dc(), 0, 0, DSTANDNOTSRC);
    HDC source = s.dc();
    HDC idc = CreateCompatibleDC(0);
    HBITMAP ibm = IndexedPicture(c.sbw, c.sbh, rng);
    HBITMAP iold = SelectObject(idc, ibm);
    if (indexed) source = idc;
    // Each way on the same destination pixels.
    const unsigned seed = static_cast<unsigned>(rng());
    std::optional<Image> first;
    for (auto way : {AverageWay::kBaseline, AverageWay::kAvx2, AverageWay::kAvx512}) {
      if (!gdi::kernels::SetAverageWayForTesting(way)) continue;
      MemoryBitmap d(c.dw, c.dh, 32);
      std::mt19937 fill(seed);
      FillRandom(d.bitmap(), fill);
      c.Apply(d.dc());
      SetStretchBltMode(d.dc(), HALFTONE);
      if (masked) {
        ASSERT_TRUE(gdi::MaskedAverageBlt(d.dc(), c.x, c.y, c.w, c.h, mask.dc(), source, c.sx, c.sy,
                                          c.sw, c.sh));
      } else {
        ASSERT_TRUE(
            StretchBlt(d.dc(), c.x, c.y, c.w, c.h, source, c.sx, c.sy, c.sw, c.sh, SRCCOPY));
      }
      if (indexed) {
        EXPECT_TRUE(gdi::HoldsIndices(ibm));
      }
      gdi::kernels::ResetAverageWayForTesting();
      if (!first) {
        first = Snapshot(d.bitmap());
        continue;
      }
      ASSERT_EQ(FirstDifference(*first, Snapshot(d.bitmap())), "")
          << "way " << static_cast<int>(way) << " " << c.w << "x" << c.h << " from " << c.sw << "x"
          << c.sh << (masked ? " masked" : "") << (indexed ? " indexed" : "");
    }
    SelectObject(idc, iold);
    DeleteObject(ibm);
    DeleteDC(idc);
  }
}

// The raster operations apply to the mean as BitBlt applies them to a
// source; a mono source or destination samples as COLORONCOLOR does; a
// stretch that shrinks neither axis maps as COLORONCOLOR.
TEST_F(Halftone, OperationsMonoAndGrowingAsTheOtherModes) {
  std::mt19937 rng(52);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const DWORD rops[] = {SRCAND, SRCINVERT, DSTANDNOTSRC, SRCCOPY};
  for (int round = 0; round < 600; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    Case c(rng);
    const int kind = round % 3;  // 0: an operation; 1: mono; 2: growing
    const int dBpp = kind == 1 && uniform(0, 1) ? 1 : 32;
    const int sBpp = kind == 1 && dBpp == 32 ? 1 : 32;
    if (kind == 2) {
      c.sw = uniform(1, c.w);
      c.sh = uniform(1, c.h);
    }
    const DWORD rop = rops[uniform(0, 3)];
    MemoryBitmap halftone(c.dw, c.dh, dBpp), other(c.dw, c.dh, dBpp), s(c.sbw, c.sbh, sBpp);
    FillRandom(halftone.bitmap(), rng);
    FillRandom(s.bitmap(), rng);
    BitBlt(other.dc(), 0, 0, c.dw, c.dh, halftone.dc(), 0, 0, SRCCOPY);
    c.Apply(halftone.dc());
    c.Apply(other.dc());
    SetStretchBltMode(halftone.dc(), HALFTONE);
    ASSERT_TRUE(StretchBlt(halftone.dc(), c.x, c.y, c.w, c.h, s.dc(), c.sx, c.sy, c.sw, c.sh, rop));
    if (kind == 0) {
      // The mean copied into a bitmap of its own, then applied.
      MemoryBitmap mean(c.dw, c.dh, 32);
      c.Apply(mean.dc());
      SetStretchBltMode(mean.dc(), HALFTONE);
      StretchBlt(mean.dc(), c.x, c.y, c.w, c.h, s.dc(), c.sx, c.sy, c.sw, c.sh, SRCCOPY);
      SetViewportOrgEx(mean.dc(), 0, 0, nullptr);
      SelectClipRgn(mean.dc(), nullptr);
      SetViewportOrgEx(other.dc(), 0, 0, nullptr);
      SelectClipRgn(other.dc(), nullptr);
      // Only where the stretch drew: elsewhere the mean bitmap holds zeros.
      for (int Y = 0; Y < c.dh; ++Y) {
        for (int X = 0; X < c.dw; ++X) {
          const bool area = c.sw > c.w || c.sh > c.h;
          if (c.Drawn(X, Y) && !Taps(X - c.x - c.originX, c.w, c.sx, c.sw, c.sbw, area).empty() &&
              !Taps(Y - c.y - c.originY, c.h, c.sy, c.sh, c.sbh, area).empty()) {
            BitBlt(other.dc(), X, Y, 1, 1, mean.dc(), X, Y, rop);
          }
        }
      }
    } else {
      SetStretchBltMode(other.dc(), COLORONCOLOR);
      ASSERT_TRUE(StretchBlt(other.dc(), c.x, c.y, c.w, c.h, s.dc(), c.sx, c.sy, c.sw, c.sh, rop));
    }
    ASSERT_EQ(FirstDifference(Snapshot(other.bitmap()), Snapshot(halftone.bitmap())), "")
        << "kind " << kind << " " << c.w << "x" << c.h << " from " << c.sw << "x" << c.sh;
  }
}

// Clipping never changes the mapping, also where an axis is too long to be
// mapped whole (only its drawn part is).
TEST_F(Halftone, AClipShowsWhatTheWholeStretchShows) {
  std::mt19937 rng(56);
  for (int dw : {300, 20000}) {
    MemoryBitmap s(3 * dw + 7, 9, 32), whole(dw, 3, 32), clipped(dw, 3, 32);
    FillPicture(s.bitmap(), s.width(), s.height(), rng);
    for (HDC dc : {whole.dc(), clipped.dc()}) SetStretchBltMode(dc, HALFTONE);
    ASSERT_TRUE(StretchBlt(whole.dc(), 0, 0, dw, 3, s.dc(), 1, 0, 3 * dw + 5, 9, SRCCOPY));
    for (int left : {0, dw / 3, dw - 7}) {
      SelectClipRgn(clipped.dc(), nullptr);
      IntersectClipRect(clipped.dc(), left, 1, left + 7, 3);
      ASSERT_TRUE(StretchBlt(clipped.dc(), 0, 0, dw, 3, s.dc(), 1, 0, 3 * dw + 5, 9, SRCCOPY));
      for (int y = 1; y < 3; ++y)
        for (int x = left; x < left + 7; ++x)
          ASSERT_EQ(GetPixel(clipped.bitmap(), x, y), GetPixel(whole.bitmap(), x, y)) << dw;
    }
  }
}

TEST_F(Halftone, AOnePixelCheckerboardShrunkFourToOneIsMidGrey) {
  MemoryBitmap s(16, 16, 32), d(4, 4, 32);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) SetPixel(s.bitmap(), x, y, (x + y) % 2 ? 0xFFFFFF : 0);
  SetStretchBltMode(d.dc(), HALFTONE);
  ASSERT_TRUE(StretchBlt(d.dc(), 0, 0, 4, 4, s.dc(), 0, 0, 16, 16, SRCCOPY));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(GetPixel(d.bitmap(), x, y), 0x808080u) << x << "," << y;
}

// The picture flattened over what is there, then averaged: within 1 of
// mean(picture) + (1 - coverage) x destination.
TEST_F(Halftone, AMaskedPictureShrunkIsItsAreaOverTheDestination) {
  std::mt19937 rng(53);
  for (int round = 0; round < 800; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    const Case c(rng);
    const bool indexed = round % 3 == 0;
    const int sbw = indexed ? std::max(c.sbw, 40) : c.sbw;
    const int sbh = indexed ? std::max(c.sbh, 40) : c.sbh;
    MemoryBitmap d(c.dw, c.dh, 32), mask(sbw, sbh, 1);
    FillRandom(d.bitmap(), rng);
    // Premultiplied: black where the mask is white (transparent).
    HDC pdc = CreateCompatibleDC(0);
    HBITMAP pbm =
        indexed ? IndexedPicture(sbw, sbh, rng, true) : CreateBitmap(sbw, sbh, 1, 32, nullptr);
    HBITMAP pold = SelectObject(pdc, pbm);
    if (indexed) {
      const Image plain = ReadKept(pbm, sbw, sbh);
      for (int y = 0; y < sbh; ++y)
        for (int x = 0; x < sbw; ++x) SetPixel(mask.bitmap(), x, y, plain.at(x, y) == 0 ? 1 : 0);
    } else {
      FillPicture(pbm, sbw, sbh, rng);
      FillRandom(mask.bitmap(), rng);
      BitBlt(pdc, 0, 0, sbw, sbh, mask.dc(), 0, 0, DSTANDNOTSRC);
    }
    EXPECT_EQ(gdi::HoldsIndices(pbm), indexed);
    const HDC source = pdc;
    const Image picture = ReadKept(pbm, sbw, sbh);
    const Image maskImage = Snapshot(mask.bitmap());
    Image expected = Snapshot(d.bitmap());
    for (int Y = 0; Y < c.dh; ++Y) {
      for (int X = 0; X < c.dw; ++X) {
        if (!c.Drawn(X, Y)) continue;
        const Mean m = AreaMean(picture, &maskImage, X, Y, c.x + c.originX, c.y + c.originY, c.w,
                                c.h, c.sx, c.sy, c.sw, c.sh);
        if (!m.any) continue;
        std::uint32_t p = 0;
        for (int ch = 0; ch < 3; ++ch) {
          const double under = (expected.at(X, Y) >> (8 * ch)) & 0xFF;
          p |= static_cast<std::uint32_t>(std::lround(m.channel[ch] + (1 - m.channel[3]) * under))
               << (8 * ch);
        }
        expected.at(X, Y) = p;
      }
    }
    c.Apply(d.dc());
    ASSERT_TRUE(gdi::MaskedAverageBlt(d.dc(), c.x, c.y, c.w, c.h, mask.dc(), source, c.sx, c.sy,
                                      c.sw, c.sh));
    ASSERT_EQ(Near(expected, Snapshot(d.bitmap())), "")
        << c.w << "x" << c.h << " from " << c.sw << "x" << c.sh << " at " << c.sx << ", " << c.sy;
    SelectObject(pdc, pold);
    DeleteObject(pbm);
    DeleteDC(pdc);
  }
}

// Not averaged (other DC colours, a mono destination): the two stretches.
TEST_F(Halftone, AMaskedPictureOtherwiseIsTheTwoStretches) {
  std::mt19937 rng(54);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    const Case c(rng);
    const int dBpp = round % 2 ? 1 : 32;
    MemoryBitmap a(c.dw, c.dh, dBpp), b(c.dw, c.dh, dBpp), mask(c.sbw, c.sbh, 1),
        picture(c.sbw, c.sbh, 32);
    FillRandom(a.bitmap(), rng);
    FillRandom(mask.bitmap(), rng);
    FillRandom(picture.bitmap(), rng);
    BitBlt(b.dc(), 0, 0, c.dw, c.dh, a.dc(), 0, 0, SRCCOPY);
    for (HDC dc : {a.dc(), b.dc()}) {
      c.Apply(dc);
      SetStretchBltMode(dc, COLORONCOLOR);
      if (dBpp == 32) SetTextColor(dc, RGB(10, 20, 30));
    }
    StretchBlt(a.dc(), c.x, c.y, c.w, c.h, mask.dc(), c.sx, c.sy, c.sw, c.sh, SRCAND);
    StretchBlt(a.dc(), c.x, c.y, c.w, c.h, picture.dc(), c.sx, c.sy, c.sw, c.sh, SRCINVERT);
    ASSERT_TRUE(gdi::MaskedAverageBlt(b.dc(), c.x, c.y, c.w, c.h, mask.dc(), picture.dc(), c.sx,
                                      c.sy, c.sw, c.sh));
    ASSERT_EQ(FirstDifference(Snapshot(a.bitmap()), Snapshot(b.bitmap())), "");
  }
  MemoryBitmap d(4, 4, 32), m(8, 8, 1), p(8, 8, 32);
  EXPECT_FALSE(gdi::MaskedAverageBlt(d.dc(), 0, 0, 4, 4, HDC(), p.dc(), 0, 0, 8, 8));
  EXPECT_FALSE(gdi::MaskedAverageBlt(HDC(), 0, 0, 4, 4, m.dc(), p.dc(), 0, 0, 8, 8));
}

}  // namespace
}  // namespace gditest
