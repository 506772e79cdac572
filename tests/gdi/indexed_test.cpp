// Colour bitmaps made from DIBs of at most 8 bits keep their indices and
// table: every read gives the pixels a plain 32-bit bitmap made from the same
// DIB holds, the memory bound counts a byte a pixel, and the first drawing
// into one (or view of it) makes it plain.
#include <sys/mman.h>

#include <cstring>
#include <functional>
#include <memory>

#include "platform/gdi/block_cache.h"
#include "tests/gdi/support.h"

namespace gditest {
namespace {

// A random DIB of 1, 4 or 8 bits, with the pixels it stands for.
struct RandomDib {
  BITMAPINFO info{};
  std::vector<std::uint8_t> bits;
  std::vector<std::uint32_t> expected;  // 0x00RRGGBB, top row first
  int width = 0;
  int height = 0;

  RandomDib(std::mt19937& rng, int w, int h, WORD bitCount, bool topDown) : width(w), height(h) {
    BITMAPINFOHEADER& hd = info.bmiHeader;
    hd.biSize = 40;
    hd.biWidth = w;
    hd.biHeight = topDown ? -h : h;
    hd.biPlanes = 1;
    hd.biBitCount = bitCount;
    const std::uint32_t max = 1u << bitCount;
    // 0 means all entries; a short table leaves indices that read as black.
    hd.biClrUsed = rng() % 3 == 0 ? 0 : 1 + rng() % max;
    const std::uint32_t count = hd.biClrUsed == 0 ? max : hd.biClrUsed;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t r = rng();
      info.bmiColors[i] = {static_cast<BYTE>(r), static_cast<BYTE>(r >> 8),
                           static_cast<BYTE>(r >> 16), static_cast<BYTE>(r >> 24)};
    }
    const std::size_t stride = (static_cast<std::size_t>(w) * bitCount + 31) / 32 * 4;
    bits.resize(stride * h);
    for (auto& b : bits) b = static_cast<std::uint8_t>(rng());
    expected.resize(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
      const std::uint8_t* row = bits.data() + stride * (topDown ? y : h - 1 - y);
      for (int x = 0; x < w; ++x) {
        const std::size_t bit = static_cast<std::size_t>(x) * bitCount;
        const unsigned index = (row[bit / 8] >> (8 - bitCount - bit % 8)) & (max - 1);
        const RGBQUAD q = info.bmiColors[index];
        expected[static_cast<std::size_t>(y) * w + x] =
            index < count ? (q.rgbRed << 16) | (q.rgbGreen << 8) | q.rgbBlue : 0u;
      }
    }
  }

  HBITMAP Make(HDC dc = 0) const {
    return CreateDIBitmap(dc, &info.bmiHeader, CBM_INIT, bits.data(), &info, DIB_RGB_COLORS);
  }
};

// A bitmap's pixels through GetDIBits, which reads it as it is kept.
std::vector<std::uint32_t> ReadDib(HBITMAP bitmap, int w, int h) {
  BITMAPINFO info{};
  info.bmiHeader = {40, w, -h, 1, 32, BI_RGB};
  std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h);
  EXPECT_EQ(GetDIBits(0, bitmap, 0, static_cast<UINT>(h), out.data(), &info, DIB_RGB_COLORS), h);
  return out;
}

std::uint64_t IndexedBytes(int w, int h) {
  return gdi::BitmapBytes(gdi::BitmapKind::kIndexedDib, w, h);
}

// The indexed bitmap and its plain twin, each selected into a memory DC.
struct Twins {
  HDC indexedDc = CreateCompatibleDC(0);
  HDC plainDc = CreateCompatibleDC(0);
  HBITMAP indexed;
  HBITMAP plain;
  HBITMAP oldIndexed, oldPlain;
  int width, height;

  explicit Twins(const RandomDib& dib)
      : indexed(dib.Make()),
        plain(CreateBitmap(dib.width, dib.height, 1, 32, dib.expected.data())),
        width(dib.width),
        height(dib.height) {
    oldIndexed = SelectObject(indexedDc, indexed);
    oldPlain = SelectObject(plainDc, plain);
  }
  ~Twins() {
    SelectObject(indexedDc, oldIndexed);
    SelectObject(plainDc, oldPlain);
    DeleteObject(indexed);
    DeleteObject(plain);
    DeleteDC(indexedDc);
    DeleteDC(plainDc);
  }
  std::uint64_t PlainBytes() const { return std::uint64_t{4} * width * height; }
};

class Indexed : public GdiTest {
 protected:
  void TearDown() override {
    gdi::SetMemoryLimitForTesting(gdi::kLiveMemoryLimit);
    GdiTest::TearDown();
  }
};

TEST_F(Indexed, HoldsAByteAPixelAndReadsAsTheDibsColours) {
  std::mt19937 rng(12);
  struct Case {
    WORD bits;
    bool topDown;
  };
  for (const Case c : {Case{8, true}, Case{8, false}, Case{4, true}, Case{1, false}}) {
    for (const int w : {1, 5, 33, 64}) {
      SCOPED_TRACE(testing::Message() << c.bits << " bits, top-down " << c.topDown << ", " << w);
      // The small ones are kept plain: their table would take more.
      const RandomDib dib(rng, w, 40, c.bits, c.topDown);
      HDC screen = GetDC(0);
      for (HDC dc : {HDC(0), screen}) {
        const HBITMAP b = dib.Make(dc);
        ASSERT_TRUE(b);
        EXPECT_EQ(gdi::LiveMemory(), IndexedBytes(w, 40));
        const gdi::BitmapState state = gdi::GetBitmapState(b);
        EXPECT_EQ(state.bitsPerPixel, 32);
        EXPECT_EQ(ReadDib(b, w, 40), dib.expected);
        // Read in place it becomes plain, its pixels and version as they were.
        const gdi::BitmapReadView view = gdi::ReadBitmapView(b);
        ASSERT_NE(view.bits, nullptr);
        EXPECT_EQ(view.bitsPerPixel, 32);
        for (int y = 0; y < 40; ++y) {
          EXPECT_EQ(std::memcmp(view.bits + y * view.stride, dib.expected.data() + y * w, 4 * w),
                    0);
        }
        EXPECT_EQ(gdi::GetBitmapState(b), state);
        EXPECT_EQ(gdi::LiveMemory(), 4u * w * 40);
        DeleteObject(b);
      }
      ReleaseDC(0, screen);
    }
  }
}

TEST_F(Indexed, WhatTheBoundCountsPerKind) {
  using gdi::BitmapKind;
  EXPECT_EQ(gdi::BitmapBytes(BitmapKind::kColor, 10, 3), 120u);
  EXPECT_EQ(gdi::BitmapBytes(BitmapKind::kMonochrome, 33, 2), 16u);
  EXPECT_EQ(gdi::BitmapBytes(BitmapKind::kIndexedDib, 30, 40), 32u * 40 + 1024);
  EXPECT_EQ(gdi::BitmapBytes(BitmapKind::kIndexedDib, 10, 3), 120u);  // kept plain
  EXPECT_EQ(gdi::BitmapBytes(BitmapKind::kColor, 0, 5), 4u);          // the 1 x 1 mono bitmap
  EXPECT_EQ(gdi::BitmapBytes(BitmapKind::kColor, 65535, 65535), 65535ull * 65535 * 4);
  EXPECT_EQ(gdi::BitmapBytes(BitmapKind::kColor, -1, 5), 0u);
  // What the layer then reserves.
  HBITMAP m = CreateBitmap(33, 2, 1, 1, nullptr);
  EXPECT_EQ(gdi::LiveMemory(), 16u);
  DeleteObject(m);
}

// A DIB whose rows are a block the call takes: the bitmap is what
// CreateDIBitmap makes of the same DIB, the bound counts the same bytes, and
// the block is either kept (indices) or freed (a plain picture, a DIB the
// layer does not keep as indices) with its bytes released.
TEST_F(Indexed, ADibInABlockTakenGivesWhatCreateDibitmapGives) {
  std::mt19937 rng(21);
  struct Case {
    int width;
    WORD bits;
    bool topDown;
  };
  HDC screen = GetDC(0);
  for (const Case c :
       {Case{64, 8, true}, Case{5, 8, true}, Case{64, 8, false}, Case{64, 4, true}}) {
    SCOPED_TRACE(testing::Message() << c.width << " wide, " << c.bits << " bits, " << c.topDown);
    const RandomDib dib(rng, c.width, 30, c.bits, c.topDown);
    const HBITMAP copied = dib.Make(screen);
    const std::size_t copiedBytes = gdi::LiveMemory();
    const HBITMAP twin = dib.Make(screen);
    const std::size_t twinsBytes = gdi::LiveMemory();
    DeleteObject(twin);
    ASSERT_TRUE(gdi::ReserveMemory(dib.bits.size()));
    std::uint8_t* block = gdi::AllocateBlock(dib.bits.size(), false);
    std::memcpy(block, dib.bits.data(), dib.bits.size());
    const HBITMAP taken = gdi::CreateDIBitmapTaking(screen, &dib.info, block, dib.bits.size());
    ASSERT_TRUE(taken);
    EXPECT_EQ(gdi::LiveMemory(), twinsBytes);
    EXPECT_EQ(ReadDib(taken, c.width, 30), dib.expected);
    EXPECT_EQ(gdi::GetBitmapState(taken).bitsPerPixel, 32);
    DeleteObject(taken);
    EXPECT_EQ(gdi::LiveMemory(), copiedBytes);
    DeleteObject(copied);
  }
  ReleaseDC(0, screen);
}

// A 1-bit DIB taken for a monochrome bitmap (a frame's mask): the same rows
// as CreateDIBitmap makes, padding bits cleared, the same bytes counted;
// black and white keep the block, other tables go through the copy.
TEST_F(Indexed, AMaskInABlockTakenGivesWhatCreateDibitmapGives) {
  std::mt19937 rng(5);
  const RGBQUAD black{0, 0, 0, 0}, white{255, 255, 255, 0}, grey{200, 200, 200, 0};
  struct Case {
    int width;
    RGBQUAD zero, one;
  };
  HDC dc = CreateCompatibleDC(0);
  for (const Case c : {Case{48, black, white}, Case{33, black, white}, Case{64, black, white},
                       Case{40, white, black}, Case{7, grey, black}}) {
    SCOPED_TRACE(testing::Message() << c.width << " wide, 0 is " << int(c.zero.rgbRed));
    RandomDib dib(rng, c.width, 20, 1, true);  // random padding bits too
    dib.info.bmiHeader.biClrUsed = 2;
    dib.info.bmiColors[0] = c.zero;
    dib.info.bmiColors[1] = c.one;
    const HBITMAP copied = dib.Make(dc);
    const std::size_t copiedBytes = gdi::LiveMemory();
    ASSERT_TRUE(gdi::ReserveMemory(dib.bits.size()));
    std::uint8_t* block = gdi::AllocateBlock(dib.bits.size(), false);
    std::memcpy(block, dib.bits.data(), dib.bits.size());
    const HBITMAP taken = gdi::CreateDIBitmapTaking(dc, &dib.info, block, dib.bits.size());
    ASSERT_TRUE(taken);
    EXPECT_EQ(gdi::LiveMemory(), 2 * copiedBytes);
    const gdi::BitmapReadView a = gdi::ReadBitmapView(copied), b = gdi::ReadBitmapView(taken);
    ASSERT_EQ(b.bitsPerPixel, 1);
    ASSERT_EQ(a.stride, b.stride);
    EXPECT_EQ(std::memcmp(a.bits, b.bits, a.stride * 20), 0);
    if (c.zero.rgbRed == 0 && c.one.rgbRed == 255) EXPECT_EQ(b.bits, block);  // kept
    DeleteObject(taken);
    EXPECT_EQ(gdi::LiveMemory(), copiedBytes);
    DeleteObject(copied);
  }
  DeleteDC(dc);
}

// A frame whose data stopped early: its decoder's block, taken as the
// picture, holds only the pages up to its last written byte, also where one
// byte written had put 2 MiB on a huge page.
TEST_F(Indexed, ATakenBlockKeepsNoPagesPastItsLastWrittenByte) {
  constexpr int kSide = 2048;
  constexpr std::size_t kBytes = std::size_t{kSide} * kSide;
  BITMAPINFO info{};
  info.bmiHeader = {40, kSide, -kSide, 1, 8, BI_RGB, 0, 0, 0, 256, 0};
  for (int i = 0; i < 256; ++i) info.bmiColors[i] = {BYTE(i), BYTE(255 - i), BYTE(i * 7), 0};
  HDC screen = GetDC(0);
  ASSERT_TRUE(gdi::ReserveMemory(kBytes));
  std::uint8_t* block = gdi::AllocateBlock(kBytes, true);
  ASSERT_NE(block, nullptr);
  block[0] = 5;
  block[3 * kSide + 7] = 9;  // row 3
  const HBITMAP taken = gdi::CreateDIBitmapTaking(screen, &info, block, kBytes);
  ASSERT_TRUE(taken);
  std::vector<unsigned char> resident(kBytes / 4096);
  ASSERT_EQ(mincore(block, kBytes, resident.data()), 0);
  int pages = 0;
  for (unsigned char r : resident) pages += r & 1;
  EXPECT_LE(pages, 4);
  const std::vector<std::uint32_t> rows = ReadDib(taken, kSide, kSide);
  const auto colour = [&](int i) {
    return std::uint32_t{info.bmiColors[i].rgbRed} << 16 |
           std::uint32_t{info.bmiColors[i].rgbGreen} << 8 | info.bmiColors[i].rgbBlue;
  };
  EXPECT_EQ(rows[0], colour(5));
  EXPECT_EQ(rows[1], colour(0));
  EXPECT_EQ(rows[3 * kSide + 7], colour(9));
  DeleteObject(taken);
  ReleaseDC(0, screen);
}

// Only a DIB that covers the bitmap and is read at once keeps indices: the
// rest of a larger bitmap is black, which index 0 need not be.
TEST_F(Indexed, AnUncoveredOrUninitialisedBitmapIsPlain) {
  std::mt19937 rng(3);
  const RandomDib dib(rng, 40, 30, 8, true);
  BITMAPINFOHEADER bigger = dib.info.bmiHeader;
  bigger.biWidth = 44;
  const HBITMAP b =
      CreateDIBitmap(0, &bigger, CBM_INIT, dib.bits.data(), &dib.info, DIB_RGB_COLORS);
  EXPECT_EQ(gdi::LiveMemory(), 4u * 44 * 30);
  const auto pixels = ReadDib(b, 44, 30);
  EXPECT_EQ(pixels[40], 0u);
  EXPECT_EQ(pixels[0], dib.expected[0]);
  DeleteObject(b);
  const HBITMAP blank = CreateDIBitmap(0, &dib.info.bmiHeader, 0, nullptr, nullptr, DIB_RGB_COLORS);
  EXPECT_EQ(gdi::LiveMemory(), 4u * 40 * 30);
  DeleteObject(blank);
}

// Bitmaps made with equal tables share one, which goes with the last of
// them; with a table already held, small pictures keep indices too.
TEST_F(Indexed, EqualTablesAreHeldOnce) {
  std::mt19937 rng(4);
  const RandomDib dib(rng, 40, 30, 8, true);
  const HBITMAP a = dib.Make();
  const HBITMAP b = dib.Make();
  EXPECT_EQ(gdi::LiveMemory(), 2u * 40 * 30 + 1024);
  RandomDib small(rng, 8, 2, 8, true);
  small.info = dib.info;
  small.info.bmiHeader.biWidth = 8;
  small.info.bmiHeader.biHeight = -2;
  const HBITMAP c = small.Make();
  EXPECT_EQ(gdi::LiveMemory(), 2u * 40 * 30 + 1024 + 16);
  const RandomDib other(rng, 40, 30, 8, true);
  const HBITMAP d = other.Make();
  EXPECT_EQ(gdi::LiveMemory(), 3u * 40 * 30 + 2 * 1024 + 16);
  for (HBITMAP h : {a, b, d}) DeleteObject(h);
  EXPECT_EQ(gdi::LiveMemory(), 16u + 1024);
  DeleteObject(c);
}

// Every blit, stretch and masked pair from an indexed source gives what the
// same call gives from its plain twin, and leaves the source indexed.
TEST_F(Indexed, EveryBlitFromOneGivesWhatItsPlainTwinGives) {
  std::mt19937 rng(99);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  static constexpr DWORD kRops[] = {SRCCOPY, SRCAND, SRCINVERT, DSTANDNOTSRC};
  static constexpr WORD kBits[] = {1, 4, 8};
  for (int round = 0; round < 1500; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    const int sw = uniform(1, 80), sh = uniform(1, 10);
    const RandomDib dib(rng, sw, sh, kBits[uniform(0, 2)], uniform(0, 1) == 0);
    // A larger bitmap holding the same table, so that the small ones keep
    // indices too.
    BITMAPINFO keeperInfo = dib.info;
    keeperInfo.bmiHeader.biWidth = 32;
    keeperInfo.bmiHeader.biHeight = 32;
    const std::vector<std::uint8_t> keeperBits(32 * 32 * dib.info.bmiHeader.biBitCount / 8);
    const HBITMAP keeper = CreateDIBitmap(0, &keeperInfo.bmiHeader, CBM_INIT, keeperBits.data(),
                                          &keeperInfo, DIB_RGB_COLORS);
    Twins src(dib);
    const int dw = uniform(1, 90), dh = uniform(1, 12);
    const int dBpp = uniform(0, 5) == 0 ? 1 : 32;
    MemoryBitmap fromIndexed(dw, dh, dBpp), fromPlain(dw, dh, dBpp);
    FillRandom(fromPlain.bitmap(), rng);
    BitBlt(fromIndexed.dc(), 0, 0, dw, dh, fromPlain.dc(), 0, 0, SRCCOPY);
    const COLORREF sourceBk = dib.expected[uniform(0, sw * sh - 1)];
    const int mode = uniform(BLACKONWHITE, COLORONCOLOR);
    const int ox = uniform(-3, 3), oy = uniform(-3, 3);
    const bool clip = uniform(0, 2) == 0;
    const int clipL = uniform(-5, dw), clipT = uniform(-5, dh);
    const int clipR = clipL + uniform(0, 60), clipB = clipT + uniform(0, 9);
    for (HDC dc : {fromIndexed.dc(), fromPlain.dc()}) {
      SetViewportOrgEx(dc, ox, oy, nullptr);
      SetStretchBltMode(dc, mode);
      if (clip) IntersectClipRect(dc, clipL, clipT, clipR, clipB);
    }
    const int sox = uniform(-2, 2), soy = uniform(-2, 2);
    for (HDC dc : {src.indexedDc, src.plainDc}) {
      SetBkColor(dc, ((sourceBk & 0xFF) << 16) | (sourceBk & 0xFF00) | (sourceBk >> 16));
      SetViewportOrgEx(dc, sox, soy, nullptr);
    }
    const int x = uniform(-10, dw), y = uniform(-4, dh), w = uniform(0, 95), h = uniform(0, 14);
    const int sx = uniform(-10, sw), sy = uniform(-4, sh);
    const DWORD rop = kRops[uniform(0, 3)];
    const int kind = uniform(0, 2);
    auto call = [&](HDC d, HDC s) -> BOOL {
      switch (kind) {
        case 0:
          return BitBlt(d, x, y, w, h, s, sx, sy, rop);
        case 1:
          return StretchBlt(d, x, y, w, h, s, sx, sy, uniform(1, 100), uniform(1, 15), rop);
        default: {
          MemoryBitmap mask(uniform(1, 90), uniform(1, 12), 1);
          FillRandom(mask.bitmap(), rng);
          return gdi::MaskedXorBlt(d, x, y, w, h, mask.dc(), sx, sy, s, sx, sy);
        }
      }
    };
    // The same random draws for both calls.
    const std::mt19937 saved = rng;
    const BOOL a = call(fromPlain.dc(), src.plainDc);
    rng = saved;
    EXPECT_EQ(call(fromIndexed.dc(), src.indexedDc), a);
    ASSERT_EQ(FirstDifference(Snapshot(fromPlain.bitmap()), Snapshot(fromIndexed.bitmap())), "");
    EXPECT_EQ(gdi::LiveMemory(), IndexedBytes(32, 32) + (sw + 3) / 4 * 4 * sh + src.PlainBytes() +
                                     2 * gdi::BitmapBytes(dBpp == 1 ? gdi::BitmapKind::kMonochrome
                                                                    : gdi::BitmapKind::kColor,
                                                          dw, dh));
    DeleteObject(keeper);
  }
}

// Large blits, which look indices up 64 at a time where the processor can:
// the same pixels as the plain twin's, at any offset.
TEST_F(Indexed, LargeBlitsGiveWhatThePlainTwinGives) {
  std::mt19937 rng(21);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const RandomDib dib(rng, 333, 41, 8, true);
  Twins src(dib);
  static constexpr DWORD kRops[] = {SRCCOPY, SRCAND, SRCINVERT, DSTANDNOTSRC};
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    MemoryBitmap fromIndexed(300, 40, 32), fromPlain(300, 40, 32), mask(320, 40, 1);
    FillRandom(fromPlain.bitmap(), rng);
    FillRandom(mask.bitmap(), rng);
    BitBlt(fromIndexed.dc(), 0, 0, 300, 40, fromPlain.dc(), 0, 0, SRCCOPY);
    const int x = uniform(-20, 20), sx = uniform(0, 30), mx = uniform(0, 20);
    const DWORD rop = kRops[uniform(0, 3)];
    const bool masked = uniform(0, 1) == 0;
    for (auto [d, s] :
         {std::pair{fromPlain.dc(), src.plainDc}, {fromIndexed.dc(), src.indexedDc}}) {
      if (masked) {
        gdi::MaskedXorBlt(d, x, 0, 300, 40, mask.dc(), mx, 0, s, sx, 0);
      } else {
        BitBlt(d, x, 0, 300, 40, s, sx, 0, rop);
      }
    }
    ASSERT_EQ(FirstDifference(Snapshot(fromPlain.bitmap()), Snapshot(fromIndexed.bitmap())), "");
  }
  // Made plain in one call of the whole picture.
  const HBITMAP viewed = dib.Make();
  ASSERT_NE(gdi::ViewBitmap(viewed).bits, nullptr);
  EXPECT_EQ(ReadDib(viewed, 333, 41), dib.expected);
  DeleteObject(viewed);
}

// Drawing into one, or viewing it, makes it plain first: the pixels are
// then what the twin holds after the same call, and the version moves.
TEST_F(Indexed, DrawingIntoOneMakesItPlain) {
  std::mt19937 rng(5);
  const RandomDib dib(rng, 37, 30, 8, false);
  MemoryBitmap other(20, 4, 32);
  FillRandom(other.bitmap(), rng);
  MemoryBitmap mask(20, 4, 1);
  FillRandom(mask.bitmap(), rng);
  using Draw = std::function<void(HDC)>;
  struct Case {
    const char* name;
    Draw draw;
  };
  const Case cases[] = {
      {"PatBlt", [](HDC d) { PatBlt(d, 3, 1, 10, 3, WHITENESS); }},
      {"BitBlt", [&](HDC d) { BitBlt(d, 5, 2, 20, 4, other.dc(), 0, 0, SRCINVERT); }},
      {"BitBlt within", [](HDC d) { BitBlt(d, 2, 1, 30, 4, d, 0, 0, SRCCOPY); }},
      {"StretchBlt", [&](HDC d) { StretchBlt(d, 0, 0, 37, 30, other.dc(), 0, 0, 20, 4, SRCAND); }},
      {"StretchBlt within", [](HDC d) { StretchBlt(d, 0, 0, 37, 6, d, 4, 1, 10, 3, SRCCOPY); }},
      {"MaskedXorBlt",
       [&](HDC d) { gdi::MaskedXorBlt(d, 1, 1, 20, 4, mask.dc(), 0, 0, other.dc(), 0, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Twins t(dib);
    const std::uint64_t version = gdi::GetBitmapState(t.indexed).version;
    c.draw(t.plainDc);
    c.draw(t.indexedDc);
    EXPECT_NE(gdi::GetBitmapState(t.indexed).version, version);
    EXPECT_EQ(gdi::LiveMemory(), 2 * t.PlainBytes() + 4 * 20 * 4 + 16);
    EXPECT_EQ(FirstDifference(Snapshot(t.plain), Snapshot(t.indexed)), "");
  }
  // A view may be written through, and a surface drawn into.
  const HBITMAP viewed = dib.Make();
  const std::uint64_t version = gdi::GetBitmapState(viewed).version;
  const gdi::BitmapView view = gdi::ViewBitmap(viewed);
  ASSERT_NE(view.bits, nullptr);
  EXPECT_EQ(view.bitsPerPixel, 32);
  EXPECT_NE(gdi::GetBitmapState(viewed).version, version);
  EXPECT_EQ(ReadDib(viewed, 37, 30), dib.expected);
  DeleteObject(viewed);
  const HBITMAP surface = dib.Make();
  const HDC dc = gdi::CreateSurfaceDC(surface);
  ASSERT_TRUE(dc);
  EXPECT_EQ(gdi::LiveMemory(), 4u * 37 * 30 + 4 * 20 * 4 + 16);
  EXPECT_EQ(ReadDib(surface, 37, 30), dib.expected);
  DeleteDC(dc);
  DeleteObject(surface);
}

// A copy of an indexed picture over the whole of a colour bitmap never
// drawn into, or the second such copy in a row, leaves the bitmap at a byte
// a pixel with the same table; a copy of part of it, or onto a surface,
// writes 32-bit pixels.
TEST_F(Indexed, ACopyOverAWholeBitmapTakesTheIndices) {
  std::mt19937 rng(6);
  const RandomDib dib(rng, 40, 30, 8, true);
  Twins src(dib);
  MemoryBitmap whole(36, 20, 32), part(50, 20, 32);
  const std::uint64_t version = gdi::GetBitmapState(whole.bitmap()).version;
  const std::uint64_t before = gdi::LiveMemory();
  ASSERT_TRUE(BitBlt(whole.dc(), 0, 0, 36, 20, src.indexedDc, 1, 1, SRCCOPY));
  EXPECT_EQ(gdi::LiveMemory(), before - 4 * 36 * 20 + 36 * 20);
  // Drawn into, it is plain again, and one copy alone keeps it so.
  ASSERT_TRUE(PatBlt(whole.dc(), 0, 0, 1, 1, WHITENESS));
  EXPECT_EQ(gdi::LiveMemory(), before);
  ASSERT_TRUE(BitBlt(whole.dc(), 0, 0, 36, 20, src.indexedDc, 1, 1, SRCCOPY));
  EXPECT_EQ(gdi::LiveMemory(), before);
  ASSERT_TRUE(BitBlt(whole.dc(), 0, 0, 36, 20, src.indexedDc, 3, 5, SRCCOPY));
  EXPECT_EQ(gdi::LiveMemory(), before - 4 * 36 * 20 + 36 * 20);
  EXPECT_NE(gdi::GetBitmapState(whole.bitmap()).version, version);
  ASSERT_TRUE(BitBlt(part.dc(), -2, 0, 50, 20, src.indexedDc, 0, 0, SRCCOPY));
  EXPECT_EQ(gdi::LiveMemory(), before - 4 * 36 * 20 + 36 * 20);
  std::vector<std::uint32_t> expected(36 * 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 36; ++x) expected[y * 36 + x] = dib.expected[(y + 5) * 40 + x + 3];
  EXPECT_EQ(ReadDib(whole.bitmap(), 36, 20), expected);
  // Again in place, then drawn into: plain with the pixels of both.
  ASSERT_TRUE(BitBlt(whole.dc(), 0, 0, 36, 20, src.indexedDc, 0, 0, SRCCOPY));
  ASSERT_TRUE(PatBlt(whole.dc(), 0, 0, 1, 1, WHITENESS));
  EXPECT_EQ(gdi::LiveMemory(), before);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 36; ++x) expected[y * 36 + x] = dib.expected[y * 40 + x];
  expected[0] = 0xFFFFFF;
  EXPECT_EQ(ReadDib(whole.bitmap(), 36, 20), expected);
  const HBITMAP surface = CreateBitmap(36, 20, 1, 32, nullptr);
  const HDC dc = gdi::CreateSurfaceDC(surface);
  for (int k = 0; k < 2; ++k) ASSERT_TRUE(BitBlt(dc, 0, 0, 36, 20, src.indexedDc, 0, 0, SRCCOPY));
  EXPECT_EQ(gdi::LiveMemory(), before + 4 * 36 * 20);
  DeleteDC(dc);
  DeleteObject(surface);
}

// Made plain it must fit the bound beside its indices: refused, the drawing
// call fails and the picture stays as it was.
// A copy of the whole of a picture over a bitmap of its size shares the
// picture's indices: drawing into either, a part copied over the shared
// ones, or the picture's deletion leave the other's pixels as they were,
// and the bound counts both as if copied.
TEST_F(Indexed, AWholePictureCopiedIsSharedUntilEitherChanges) {
  std::mt19937 rng(8);
  const RandomDib dib(rng, 40, 30, 8, true);
  const RandomDib bigger(rng, 44, 34, 8, true);
  for (int change = 0; change < 3; ++change) {
    SCOPED_TRACE(change);
    auto src = std::make_unique<Twins>(dib);
    MemoryBitmap composite(40, 30, 32);
    const std::uint64_t before = gdi::LiveMemory();
    ASSERT_TRUE(BitBlt(composite.dc(), 0, 0, 40, 30, src->indexedDc, 0, 0, SRCCOPY));
    EXPECT_EQ(gdi::LiveMemory(), before - 4 * 40 * 30 + 40 * 30);
    std::vector<std::uint32_t> expected = dib.expected;
    if (change == 0) {
      // The picture drawn into (plain from then on).
      ASSERT_TRUE(PatBlt(src->indexedDc, 0, 0, 40, 30, BLACKNESS));
      EXPECT_EQ(ReadDib(src->indexed, 40, 30), std::vector<std::uint32_t>(40 * 30, 0u));
    } else if (change == 1) {
      // A part of a larger picture copied over the shared indices.
      Twins part(bigger);
      ASSERT_TRUE(BitBlt(composite.dc(), 0, 0, 40, 30, part.indexedDc, 2, 3, SRCCOPY));
      for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) expected[y * 40 + x] = bigger.expected[(y + 3) * 44 + x + 2];
      EXPECT_EQ(ReadDib(src->indexed, 40, 30), dib.expected);
      EXPECT_EQ(gdi::LiveMemory(),
                before - 4 * 40 * 30 + 40 * 30 + IndexedBytes(44, 34) + 4 * 44 * 34);
    } else {
      src.reset();
    }
    EXPECT_EQ(ReadDib(composite.bitmap(), 40, 30), expected);
  }
}

// Shared indices take the place of the 32-bit pixels in the bound's count:
// a composite at the bound still takes its frame's indices, instead of
// writing all of its 32-bit pixels.
TEST_F(Indexed, AWholePictureIsSharedAlsoAtTheBound) {
  std::mt19937 rng(9);
  const RandomDib dib(rng, 40, 30, 8, true);
  Twins src(dib);
  MemoryBitmap composite(40, 30, 32);
  gdi::SetMemoryLimitForTesting(gdi::LiveMemory());
  ASSERT_TRUE(BitBlt(composite.dc(), 0, 0, 40, 30, src.indexedDc, 0, 0, SRCCOPY));
  EXPECT_TRUE(gdi::HoldsIndices(composite.bitmap()));
  EXPECT_EQ(ReadDib(composite.bitmap(), 40, 30), dib.expected);
}

TEST_F(Indexed, ADrawingTheBoundRefusesFailsAndKeepsThePicture) {
  std::mt19937 rng(8);
  const RandomDib dib(rng, 64, 16, 8, true);
  const HBITMAP b = dib.Make();
  gdi::SetMemoryLimitForTesting(gdi::LiveMemory() + 4 * 64 * 16 - 1);
  EXPECT_FALSE(gdi::CreateSurfaceDC(b));
  HDC dc = CreateCompatibleDC(0);
  HBITMAP old = SelectObject(dc, b);
  const std::uint64_t version = gdi::GetBitmapState(b).version;
  EXPECT_FALSE(PatBlt(dc, 0, 0, 4, 4, BLACKNESS));
  EXPECT_FALSE(BitBlt(dc, 0, 0, 4, 4, dc, 4, 4, SRCCOPY));
  EXPECT_FALSE(StretchBlt(dc, 0, 0, 4, 4, dc, 0, 0, 8, 8, SRCCOPY));
  EXPECT_EQ(gdi::ViewBitmap(b).bits, nullptr);
  EXPECT_EQ(gdi::ReadBitmapView(b).bits, nullptr);
  EXPECT_EQ(gdi::GetBitmapState(b).version, version);
  EXPECT_EQ(ReadDib(b, 64, 16), dib.expected);
  // Drawing nothing needs nothing.
  EXPECT_TRUE(PatBlt(dc, 0, 0, 0, 4, BLACKNESS));
  gdi::SetMemoryLimitForTesting(gdi::kLiveMemoryLimit);
  EXPECT_TRUE(PatBlt(dc, 0, 0, 4, 4, BLACKNESS));
  EXPECT_EQ(ReadDib(b, 64, 16)[0], 0u);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(b);
}

}  // namespace
}  // namespace gditest
