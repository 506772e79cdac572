// CreateDIBitmap from 1, 4, 8, 24 and 32-bit DIBs and GetDIBits into 32-bit
// BGRX rows: orientation, row padding, colour tables, round trips.
#include <cstring>

#include "support.h"

namespace gditest {
namespace {

using Dib = GdiTest;

// A DIB in memory: the 1064-byte info block and padded rows.
struct DibImage {
  BITMAPINFO info{};
  std::vector<std::uint8_t> bits;
  // Bytes from one stored row to the next, padding included; Row steps through the buffer with it.
  std::size_t stride = 0;
  int width = 0, height = 0;
  bool topDown = true;

  // The table and the pixels are left for the caller: colours start at zero and each byte of bits
  // holds garbage, so a test has to set each index it later checks. clrUsed goes into the header
  // as given, and 0 stands for a full table.
  DibImage(int w, int h, int bitCount, bool topDown_, DWORD clrUsed)
      : width(w), height(h), topDown(topDown_) {
    auto& hd = info.bmiHeader;
    hd.biSize = 40;
    hd.biWidth = w;
    // The sign of biHeight gives the row order, negative for top row first. The height member
    // stays positive because Row counts with it.
    hd.biHeight = topDown ? -h : h;
    hd.biPlanes = 1;
    hd.biBitCount = static_cast<WORD>(bitCount);
    hd.biCompression = BI_RGB;
    hd.biClrUsed = clrUsed;
    // Rows are rounded up to whole 32-bit words. Five pixels of 8 bits are 40 bits, (40 + 31) / 32
    // * 4 = 8 bytes; 33 pixels of 1 bit also take 8.
    stride = (static_cast<std::size_t>(w) * bitCount + 31) / 32 * 4;
    hd.biSizeImage = static_cast<DWORD>(stride * h);
    bits.assign(stride * h, 0xEE);  // padding holds garbage, which must be ignored
  }
  // Row y of the picture (0 = top) in the buffer.
  std::uint8_t* Row(int y) { return bits.data() + stride * (topDown ? y : height - 1 - y); }
  // Handles 8 and 4 bits, and takes any other depth as 1 bit, so 24 and 32-bit images are written
  // through Row instead. At 4 bits the index must stay below 16, or its upper bits would spill
  // into the neighbouring pixel.
  void SetIndex(int x, int y, unsigned index) {
    const int bpp = info.bmiHeader.biBitCount;
    std::uint8_t* row = Row(y);
    if (bpp == 8) {
      row[x] = static_cast<std::uint8_t>(index);
    } else if (bpp == 4) {
      // The left pixel of each pair sits in the high half of the byte: x = 2 is byte 1 shifted by
      // 4, x = 3 is byte 1 shifted by 0.
      const int shift = x % 2 ? 0 : 4;
      row[x / 2] = static_cast<std::uint8_t>((row[x / 2] & ~(0xF << shift)) | (index << shift));
    } else {
      // The leftmost pixel is the top bit, so x = 10 is mask 0x20 in byte 1.
      const auto bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
      // A 0 has to be cleared explicitly, since the buffer starts out as garbage with many bits
      // set.
      row[x / 8] = static_cast<std::uint8_t>(index ? row[x / 8] | bit : row[x / 8] & ~bit);
    }
  }
  // Takes 0xRRGGBB and an entry from 0 to 255. It does not look at biClrUsed, so a test can also
  // fill entries that lie past the declared table.
  void SetColour(int i, std::uint32_t rgb) {
    info.bmiColors[i].rgbRed = static_cast<BYTE>(rgb >> 16);
    info.bmiColors[i].rgbGreen = static_cast<BYTE>(rgb >> 8);
    info.bmiColors[i].rgbBlue = static_cast<BYTE>(rgb);
    info.bmiColors[i].rgbReserved = 0x5A;  // ignored
  }
  // The one header serves twice, as the size of the new bitmap and as the layout of the bits. The
  // DC decides the bitmap's format, and the caller must delete the result.
  HBITMAP Create(HDC dc) const {
    return CreateDIBitmap(dc, &info.bmiHeader, CBM_INIT, bits.data(), &info, DIB_RGB_COLORS);
  }
};

// The channels step by 1, 3 and 5, so swapped channels show up: entry 1 is 0x112335. All 256
// entries differ and none is 0, so the black of an index past the table cannot be mistaken for a
// table colour.
std::uint32_t TableColour(unsigned i) {
  return (i * 0x010305u + 0x102030u) & 0xFFFFFF;
}

struct Shape {
  int width;
  bool topDown;
};
// Widths on and around byte and 32-bit word boundaries, each in both row orders, which makes 16
// shapes.
std::vector<Shape> Shapes() {
  std::vector<Shape> out;
  for (int w : {1, 5, 8, 31, 32, 33, 64, 65})
    for (bool td : {true, false}) out.push_back({w, td});
  return out;
}

TEST_F(Dib, EightBitWithPaddingOrientationAndShortTable) {
  HDC screen = GetDC(0);
  for (Shape sh : Shapes()) {
    const int h = 4;
    // The table has 20 entries while the indices below run up to 23, so 20 to 23 must read as
    // black. Pixel (3, 0) is the first of them, with index 21.
    DibImage dib(sh.width, h, 8, sh.topDown, 20);
    for (unsigned i = 0; i < 20; ++i) dib.SetColour(static_cast<int>(i), TableColour(i));
    // Steps of 7 across and 5 down modulo 24 make all neighbours differ, so a shifted column or a
    // flipped row changes the result.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < sh.width; ++x)
        dib.SetIndex(x, y, static_cast<unsigned>(x * 7 + y * 5) % 24);
    HBITMAP b = dib.Create(screen);
    ASSERT_TRUE(b);
    const gdi::BitmapView v = gdi::ViewBitmap(b);
    ASSERT_EQ(v.bitsPerPixel, 32);
    ASSERT_EQ(v.width, sh.width);
    ASSERT_EQ(v.height, h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < sh.width; ++x) {
        const unsigned index = static_cast<unsigned>(x * 7 + y * 5) % 24;
        ASSERT_EQ(GetPixel(b, x, y), index < 20 ? TableColour(index) : 0u)  // beyond: black
            << "width " << sh.width << " topDown " << sh.topDown << " at " << x << "," << y;
      }
    }
    DeleteObject(b);
  }
  ReleaseDC(0, screen);
}

// Runs of one index (flat areas) take a shortcut: runs of every length and
// phase, one past the table (black), against single changes between them.
TEST_F(Dib, EightBitRunsOfOneIndex) {
  // Gives the index for both writing and checking. In row 2 the first run is six pixels long and
  // later ones nine, so they drift against 8-pixel groups; in row 4 columns 3, 4 and 5 give 3, 2
  // and 1.
  auto index = [](int x, int y) -> unsigned {
    if (y == 0) return 7;                                        // one run
    if (y == 1) return x < 8 ? 3 : x < 16 ? 21 : 5;              // aligned runs, one black
    if (y == 2) return static_cast<unsigned>((x + 3) / 9) % 20;  // runs out of phase
    if (y == 3) return x == 37 ? 1u : 0u;                        // a lone change
    return static_cast<unsigned>(x / (1 + x % 3)) % 20;          // short runs
  };
  const int h = 5;
  // Width 70 has a stride of 72, leaving two garbage bytes after each row that a run must not take
  // in; 64 leaves none.
  for (int w : {70, 64}) {  // with row padding, and without
    DibImage dib(w, h, 8, true, 20);
    for (unsigned i = 0; i < 20; ++i) dib.SetColour(static_cast<int>(i), TableColour(i));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) dib.SetIndex(x, y, index(x, y));
    HBITMAP b = dib.Create(0);
    ASSERT_TRUE(b);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const unsigned i = index(x, y);
        EXPECT_EQ(GetPixel(b, x, y), i < 20 ? TableColour(i) : 0u) << w << " " << x << "," << y;
      }
    }
    DeleteObject(b);
  }
}

// Were 0 read as an empty table, all three pixels would come out black; the last one also reaches
// the final entry.
TEST_F(Dib, ClrUsedZeroMeansTheFullTable) {
  DibImage dib(3, 1, 8, true, 0);
  for (int i = 0; i < 256; ++i) dib.SetColour(i, TableColour(static_cast<unsigned>(i)));
  dib.SetIndex(0, 0, 0);
  dib.SetIndex(1, 0, 200);
  dib.SetIndex(2, 0, 255);
  HBITMAP b = dib.Create(0);  // dc 0: the screen
  EXPECT_EQ(GetPixel(b, 0, 0), TableColour(0));
  EXPECT_EQ(GetPixel(b, 1, 0), TableColour(200));
  EXPECT_EQ(GetPixel(b, 2, 0), TableColour(255));
  DeleteObject(b);
}

TEST_F(Dib, OneBitWithAnyTwoColours) {
  HDC screen = GetDC(0);
  for (Shape sh : Shapes()) {
    DibImage dib(sh.width, 3, 1, sh.topDown, 2);
    // Red and blue rather than black and white, so that both a swap of channels and a reduction to
    // monochrome would fail the checks.
    dib.SetColour(0, 0xFF0000);
    dib.SetColour(1, 0x0000FF);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < sh.width; ++x) dib.SetIndex(x, y, (x + y) % 3 == 0);
    HBITMAP b = dib.Create(screen);
    // The screen DC decides the format, so even a DIB of 1 bit a pixel becomes a 32-bit bitmap.
    ASSERT_EQ(gdi::ViewBitmap(b).bitsPerPixel, 32);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < sh.width; ++x)
        ASSERT_EQ(GetPixel(b, x, y), (x + y) % 3 == 0 ? 0x0000FFu : 0xFF0000u)
            << sh.width << " " << sh.topDown << " " << x << "," << y;
    DeleteObject(b);
  }
  ReleaseDC(0, screen);
}

TEST_F(Dib, OneBitWithOneEntryGivesBlackForIndexOne) {
  DibImage dib(2, 1, 1, true, 1);
  dib.SetColour(0, 0x123456);
  // White is written here so that a reader ignoring biClrUsed would produce it, instead of the
  // black expected for index 1.
  dib.SetColour(1, 0xFFFFFF);  // not in the table
  dib.SetIndex(0, 0, 0);
  dib.SetIndex(1, 0, 1);
  HBITMAP b = dib.Create(0);
  EXPECT_EQ(GetPixel(b, 0, 0), 0x123456u);
  EXPECT_EQ(GetPixel(b, 1, 0), 0u);
  DeleteObject(b);
}

TEST_F(Dib, FourTwentyFourAndThirtyTwoBit) {
  for (bool topDown : {true, false}) {
    // Five pixels of 4 bits use two and a half bytes of a 4-byte row, so the odd last pixel shares
    // its byte with padding.
    DibImage four(5, 2, 4, topDown, 16);
    for (int i = 0; i < 16; ++i) four.SetColour(i, TableColour(static_cast<unsigned>(i)));
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 5; ++x) four.SetIndex(x, y, static_cast<unsigned>(x + 5 * y));
    HBITMAP b4 = four.Create(0);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 5; ++x)
        EXPECT_EQ(GetPixel(b4, x, y), TableColour(static_cast<unsigned>(x + 5 * y)));
    DeleteObject(b4);

    // Nine bytes of pixels are padded to 12 a row. Neither this depth nor 32 bits uses the colour
    // table.
    DibImage rgb(3, 2, 24, topDown, 0);
    DibImage rgbx(3, 2, 32, topDown, 0);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) {
        const std::uint32_t c = TableColour(static_cast<unsigned>(x + 3 * y));
        std::uint8_t* p = rgb.Row(y) + 3 * x;
        // Stored blue first: 0x112335 becomes the bytes 35, 23, 11.
        p[0] = static_cast<std::uint8_t>(c);
        p[1] = static_cast<std::uint8_t>(c >> 8);
        p[2] = static_cast<std::uint8_t>(c >> 16);
        const std::uint32_t withTop = c | 0xAB000000u;  // the X byte is ignored
        // Copying the whole word puts blue first only on a little-endian machine.
        std::memcpy(rgbx.Row(y) + 4 * x, &withTop, 4);
      }
    }
    HBITMAP b24 = rgb.Create(0), b32 = rgbx.Create(0);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(GetPixel(b24, x, y), TableColour(static_cast<unsigned>(x + 3 * y)));
        EXPECT_EQ(GetPixel(b32, x, y), TableColour(static_cast<unsigned>(x + 3 * y)));
      }
    }
    DeleteObject(b24);
    DeleteObject(b32);
  }
}

TEST_F(Dib, WithoutInitTheBitmapIsZeroFilled) {
  DibImage dib(6, 3, 8, true, 2);
  dib.SetColour(0, 0xFFFFFF);
  // Without CBM_INIT the bits and the info block may both be null; the header alone gives the
  // size.
  HBITMAP b = CreateDIBitmap(0, &dib.info.bmiHeader, 0, nullptr, nullptr, DIB_RGB_COLORS);
  ASSERT_TRUE(b);
  EXPECT_EQ(gdi::ViewBitmap(b).width, 6);
  EXPECT_EQ(gdi::ViewBitmap(b).height, 3);
  EXPECT_EQ(GetPixel(b, 5, 2), 0u);
  DeleteObject(b);
}

TEST_F(Dib, AFreshMemoryDcGivesAMonochromeBitmap) {
  // Compatible with the DC: the format of its selected (stock mono) bitmap.
  HDC memory = CreateCompatibleDC(0);
  DibImage dib(4, 1, 8, true, 4);
  dib.SetColour(0, 0x000000);
  dib.SetColour(1, 0xFFFFFF);
  dib.SetColour(2, 0xC0C0C0);  // light: white
  dib.SetColour(3, 0x404040);  // dark: black
  // Column x holds index x, so each pixel below checks the table entry of the same number.
  for (int x = 0; x < 4; ++x) dib.SetIndex(x, 0, static_cast<unsigned>(x));
  HBITMAP b = dib.Create(memory);
  ASSERT_EQ(gdi::ViewBitmap(b).bitsPerPixel, 1);
  EXPECT_EQ(GetPixel(b, 0, 0), 0u);
  EXPECT_EQ(GetPixel(b, 1, 0), 1u);
  EXPECT_EQ(GetPixel(b, 2, 0), 1u);
  EXPECT_EQ(GetPixel(b, 3, 0), 0u);
  DeleteObject(b);
  DeleteDC(memory);
}

// A 1-bit DIB into a monochrome bitmap, bit for bit: each table colour goes
// to black or white, the DIB's padding bits are not carried over, and a
// bitmap wider than the DIB keeps its own pixels beyond it as 0.
TEST_F(Dib, OneBitIntoMonochromeMapsBothColours) {
  HDC memory = CreateCompatibleDC(0);
  // A pair of table colours and the monochrome bits they should become. The pairs cover bits kept,
  // bits inverted, and both indices falling on the same value.
  struct Colours {
    std::uint32_t zero, one;
    std::uint32_t zeroBit, oneBit;  // white is 1
  };
  const Colours tables[] = {{0x000000, 0xFFFFFF, 0, 1},
                            {0xFFFFFF, 0x000000, 1, 0},
                            {0xC0C0C0, 0xD0D0D0, 1, 1},   // both light
                            {0x404040, 0x102030, 0, 0}};  // both dark
  for (Shape sh : Shapes()) {
    for (const Colours& c : tables) {
      const int h = 3;
      DibImage dib(sh.width, h, 1, sh.topDown, 2);
      dib.SetColour(0, c.zero);
      dib.SetColour(1, c.one);
      // The pattern repeats every five pixels, so it falls differently in successive bytes and a
      // slip by a whole byte is noticed.
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < sh.width; ++x) dib.SetIndex(x, y, (x * 3 + y) % 5 < 2);
      for (int extra : {0, 40}) {
        // Only this copy is widened. It sets the bitmap's size, while dib.info still describes the
        // narrower rows of the buffer, so the 40 extra columns have no source pixels.
        BITMAPINFOHEADER wider = dib.info.bmiHeader;
        wider.biWidth += extra;
        HBITMAP b =
            CreateDIBitmap(memory, &wider, CBM_INIT, dib.bits.data(), &dib.info, DIB_RGB_COLORS);
        const gdi::BitmapView v = gdi::ViewBitmap(b);
        ASSERT_EQ(v.bitsPerPixel, 1);
        for (int y = 0; y < h; ++y) {
          for (int x = 0; x < sh.width + extra; ++x) {
            const bool one = (x * 3 + y) % 5 < 2;
            // Columns past the DIB must be 0 even where index 0 maps to white, so inverting whole
            // bytes or carrying over the garbage padding would fail here.
            ASSERT_EQ(GetPixel(b, x, y), x >= sh.width ? 0u
                                         : one         ? c.oneBit
                                                       : c.zeroBit)
                << sh.width << " " << sh.topDown << " " << x << "," << y;
          }
          // The row's padding past the last pixel stays 0.
          const std::uint8_t* row = v.bits + v.stride * static_cast<std::size_t>(y);
          for (int x = sh.width + extra; x < static_cast<int>(v.stride) * 8; ++x)
            ASSERT_EQ((row[x / 8] >> (7 - x % 8)) & 1, 0) << sh.width << " pad " << x;
        }
        DeleteObject(b);
      }
    }
  }
  DeleteDC(memory);
}

TEST_F(Dib, BadArgumentsFailWithoutLeaking) {
  HDC screen = GetDC(0);
  DibImage dib(4, 2, 8, true, 2);
  // Keeps the header and info block together, so that each call below can spoil one argument and
  // leave the others valid.
  auto create = [&](const DibImage& d, DWORD init, const void* bits, UINT usage, HDC dc) {
    return CreateDIBitmap(dc, &d.info.bmiHeader, init, bits, &d.info, usage);
  };
  EXPECT_FALSE(CreateDIBitmap(screen, nullptr, CBM_INIT, dib.bits.data(), &dib.info, 0));
  EXPECT_FALSE(create(dib, CBM_INIT, nullptr, DIB_RGB_COLORS, screen));
  EXPECT_FALSE(create(dib, CBM_INIT, dib.bits.data(), 1 /* DIB_PAL_COLORS */, screen));
  EXPECT_FALSE(CreateDIBitmap(screen, &dib.info.bmiHeader, CBM_INIT, dib.bits.data(), nullptr, 0));
  EXPECT_FALSE(create(dib, CBM_INIT, dib.bits.data(), DIB_RGB_COLORS, HDC(std::uintptr_t{77777})));
  // Each header case starts again from the good DIB, so one wrong field alone has to cause the
  // failure.
  DibImage bad = dib;
  bad.info.bmiHeader.biBitCount = 16;
  EXPECT_FALSE(create(bad, CBM_INIT, bad.bits.data(), DIB_RGB_COLORS, screen));
  bad = dib;
  bad.info.bmiHeader.biCompression = 1;  // BI_RLE8
  EXPECT_FALSE(create(bad, CBM_INIT, bad.bits.data(), DIB_RGB_COLORS, screen));
  bad = dib;
  bad.info.bmiHeader.biSize = 12;
  EXPECT_FALSE(create(bad, CBM_INIT, bad.bits.data(), DIB_RGB_COLORS, screen));
  bad = dib;
  // A negative size is accepted for the height only, where it gives the row order.
  bad.info.bmiHeader.biWidth = -4;
  EXPECT_FALSE(create(bad, CBM_INIT, bad.bits.data(), DIB_RGB_COLORS, screen));
  ReleaseDC(0, screen);
}

TEST_F(Dib, GetDIBitsFillsTheHeader) {
  HBITMAP colour = CreateBitmap(7, 3, 1, 32, nullptr);
  HBITMAP mono = CreateBitmap(33, 2, 1, 1, nullptr);
  // With null bits the call is a query: biSize is the one field set beforehand, and the rest is
  // filled in from the bitmap.
  BITMAPINFO info{};
  info.bmiHeader.biSize = 40;
  EXPECT_NE(GetDIBits(0, colour, 0, 3, nullptr, &info, DIB_RGB_COLORS), 0);
  EXPECT_EQ(info.bmiHeader.biWidth, 7);
  EXPECT_EQ(info.bmiHeader.biHeight, 3);
  EXPECT_EQ(info.bmiHeader.biPlanes, 1);
  EXPECT_EQ(info.bmiHeader.biBitCount, 32);
  EXPECT_EQ(info.bmiHeader.biSizeImage, 7u * 4 * 3);
  // Cleared so that values left by the first query cannot satisfy the checks on the second.
  info = {};
  info.bmiHeader.biSize = 40;
  EXPECT_NE(GetDIBits(0, mono, 0, 2, nullptr, &info, DIB_RGB_COLORS), 0);
  EXPECT_EQ(info.bmiHeader.biWidth, 33);
  EXPECT_EQ(info.bmiHeader.biHeight, 2);
  EXPECT_EQ(info.bmiHeader.biBitCount, 1);
  // 33 pixels of 1 bit round up to 64 bits, which is 8 bytes for each of the two rows.
  EXPECT_EQ(info.bmiHeader.biSizeImage, 8u * 2);
  DeleteObject(colour);
  DeleteObject(mono);
}

// Reads scan lines as 32-bit pixels and passes GetDIBits' return value back through copied. The
// buffer has room for h full rows however few lines are asked for.
std::vector<std::uint32_t> ReadRows(HBITMAP b, int w, int h, bool topDown, UINT start, UINT lines,
                                    int* copied) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = 40;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = topDown ? -h : h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  // The fill has a non-zero top byte, which no pixel read back has, so words the call left alone
  // can be recognised.
  std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h, 0xDEADBEEF);
  *copied = GetDIBits(0, b, start, lines, out.data(), &info, DIB_RGB_COLORS);
  return out;
}

TEST_F(Dib, RoundTripsThroughGetDIBits) {
  for (Shape sh : Shapes()) {
    for (int bitCount : {8, 1}) {
      const int h = 3;
      // The 8-bit table has 10 entries for indices up to 11, so this trip also includes black from
      // past the table; at 1 bit both indices are covered.
      DibImage dib(sh.width, h, bitCount, sh.topDown, bitCount == 8 ? 10 : 2);
      for (int i = 0; i < 10; ++i) dib.SetColour(i, TableColour(static_cast<unsigned>(i)));
      auto index = [&](int x, int y) {
        return static_cast<unsigned>(x * 3 + y) % (bitCount == 8 ? 12 : 2);
      };
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < sh.width; ++x) dib.SetIndex(x, y, index(x, y));
      HBITMAP b = dib.Create(0);
      // The order of reading is independent of the order the DIB was stored in, so all four
      // combinations are tried.
      for (bool readTopDown : {true, false}) {
        int copied = 0;
        const auto rows = ReadRows(b, sh.width, h, readTopDown, 0, h, &copied);
        ASSERT_EQ(copied, h);
        for (int y = 0; y < h; ++y) {
          // Read bottom-up, the top row of three lands in buffer row 2.
          const int bufferRow = readTopDown ? y : h - 1 - y;
          for (int x = 0; x < sh.width; ++x) {
            const unsigned i = index(x, y);
            const std::uint32_t expected = i < (bitCount == 8 ? 10u : 2u) ? TableColour(i) : 0u;
            // BGRX bytes, top byte 0: the same value as the pixel.
            ASSERT_EQ(rows[static_cast<std::size_t>(bufferRow) * sh.width + x], expected)
                << sh.width << " " << sh.topDown << " " << readTopDown << " " << bitCount;
          }
        }
      }
      DeleteObject(b);
    }
  }
}

TEST_F(Dib, GetDIBitsOfMonoIsBlackAndWhite) {
  HBITMAP m = CreateBitmap(5, 2, 1, 1, nullptr);
  SetPixel(m, 1, 0, 1);
  SetPixel(m, 4, 1, 1);
  int copied = 0;
  const auto rows = ReadRows(m, 5, 2, true, 0, 2, &copied);
  EXPECT_EQ(copied, 2);
  // Set bits read as white and clear ones as black. Pixel (4, 1) is element 1 * 5 + 4 = 9, the
  // last.
  EXPECT_EQ(rows, (std::vector<std::uint32_t>{0, 0xFFFFFF, 0, 0, 0, 0, 0, 0, 0, 0xFFFFFF}));
  DeleteObject(m);
}

TEST_F(Dib, GetDIBitsStartAndLinesCountScanLines) {
  HBITMAP b = CreateBitmap(1, 4, 1, 32, nullptr);
  // Row y holds y + 1, so a value read back tells which row it came from.
  for (int y = 0; y < 4; ++y) SetPixel(b, 0, y, static_cast<std::uint32_t>(y + 1));
  int copied = 0;
  // Top-down: scan line 1 is row 1.
  auto rows = ReadRows(b, 1, 4, true, 1, 2, &copied);
  EXPECT_EQ(copied, 2);
  // The lines are packed from the start of the buffer, not at the offset of the first scan line:
  // element 0 is row 1.
  EXPECT_EQ(rows[0], 2u);
  EXPECT_EQ(rows[1], 3u);
  EXPECT_EQ(rows[2], 0xDEADBEEFu);
  // Bottom-up: scan line 0 is the bottom row.
  rows = ReadRows(b, 1, 4, false, 0, 1, &copied);
  EXPECT_EQ(copied, 1);
  EXPECT_EQ(rows[0], 4u);
  // Past the end: clamped.
  rows = ReadRows(b, 1, 4, true, 3, 10, &copied);
  // Four rows less a start of 3 leave one line, though ten were asked for.
  EXPECT_EQ(copied, 1);
  EXPECT_EQ(rows[0], 4u);
  // A start equal to the height copies nothing and returns 0, the same value as a failed call.
  rows = ReadRows(b, 1, 4, true, 4, 1, &copied);
  EXPECT_EQ(copied, 0);
  DeleteObject(b);
}

TEST_F(Dib, GetDIBitsFailures) {
  HBITMAP b = CreateBitmap(2, 2, 1, 32, nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = 40;
  info.bmiHeader.biWidth = 2;
  info.bmiHeader.biHeight = -2;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  std::uint32_t out[4];
  // The valid call comes first, so each failure after it is due to the one thing changed.
  EXPECT_EQ(GetDIBits(0, b, 0, 2, out, &info, DIB_RGB_COLORS), 2);
  EXPECT_EQ(GetDIBits(0, HBITMAP(std::uintptr_t{55555}), 0, 2, out, &info, DIB_RGB_COLORS), 0);
  EXPECT_EQ(GetDIBits(HDC(std::uintptr_t{55556}), b, 0, 2, out, &info, DIB_RGB_COLORS), 0);
  EXPECT_EQ(GetDIBits(0, b, 0, 2, out, nullptr, DIB_RGB_COLORS), 0);
  BITMAPINFO bad = info;
  bad.bmiHeader.biBitCount = 8;
  EXPECT_EQ(GetDIBits(0, b, 0, 2, out, &bad, DIB_RGB_COLORS), 0);
  bad = info;
  // The width asked for must equal the bitmap's; a wider row is refused rather than padded.
  bad.bmiHeader.biWidth = 3;
  EXPECT_EQ(GetDIBits(0, b, 0, 2, out, &bad, DIB_RGB_COLORS), 0);
  bad = info;
  bad.bmiHeader.biSize = 0;
  EXPECT_EQ(GetDIBits(0, b, 0, 2, out, &bad, DIB_RGB_COLORS), 0);
  // A selected bitmap may be read.
  HDC dc = CreateCompatibleDC(0);
  HBITMAP old = SelectObject(dc, b);
  EXPECT_EQ(GetDIBits(dc, b, 0, 2, out, &info, DIB_RGB_COLORS), 2);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(b);
}

// SetBitmapFromDIB and the mask step, as the GIF control does it.
TEST_F(Dib, FramePictureAndMaskAsTheGifControlMakesThem) {
  const int w = 5, h = 2;
  DibImage picture(w, h, 8, true, 4);
  picture.SetColour(0, 0x102030);
  picture.SetColour(1, 0x405060);
  picture.SetColour(2, 0x708090);
  picture.SetColour(3, 0xFFFFFF);  // the transparent index
  DibImage mask(w, h, 1, true, 2);
  mask.SetColour(0, 0x000000);
  mask.SetColour(1, 0xFFFFFF);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Row 0 holds 0 1 2 3 0 and row 1 holds 1 2 3 0 1, so the transparent pixels are (3, 0) and
      // (2, 1).
      const unsigned i = static_cast<unsigned>(x + y) % 4;
      picture.SetIndex(x, y, i);
      mask.SetIndex(x, y, i == 3);
    }
  }
  // Makes the bitmap while a palette is selected into the screen DC. The bitmap outlives both the
  // palette and the DC, and the caller deletes it.
  auto fromDib = [](const DibImage& dib, int count) {
    HDC screen = GetDC(0);
    // LOGPALETTE already includes one entry in its 8 bytes, so this leaves room for one more than
    // count. The entries stay zero, as the colours come from the DIB's own table.
    std::vector<std::uint8_t> block(8 + 4 * count);
    auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = static_cast<WORD>(count);
    HPALETTE palette = CreatePalette(lp);
    HPALETTE previous = SelectPalette(screen, palette, FALSE);
    EXPECT_EQ(RealizePalette(screen), 0u);
    HBITMAP b = dib.Create(screen);
    // The previous palette goes back first, so that the new one is no longer in use when it is
    // deleted.
    SelectPalette(screen, previous, FALSE);
    ReleaseDC(0, screen);
    EXPECT_TRUE(DeleteObject(palette));
    return b;
  };
  HBITMAP frameBitmap = fromDib(picture, 4);
  HBITMAP maskBitmap = fromDib(mask, 2);
  ASSERT_EQ(gdi::ViewBitmap(maskBitmap).bitsPerPixel, 32);  // screen-compatible
  HDC frameDc = CreateCompatibleDC(0), maskDc = CreateCompatibleDC(0);
  HBITMAP oldFrame = SelectObject(frameDc, frameBitmap);
  HBITMAP oldMask = SelectObject(maskDc, maskBitmap);
  // Both bitmaps are 32-bit, so this is D & ~S on whole pixels: under black 0x102030 & ~0 stays as
  // it is, under white 0xFFFFFF & ~0xFFFFFF gives 0.
  ASSERT_TRUE(BitBlt(frameDc, 0, 0, w, h, maskDc, 0, 0, DSTANDNOTSRC));
  // The mask into a mono composite mask (white -> 1 by the source background).
  MemoryBitmap compositeMask(w, h, 1);
  // Starts with every bit 1, so that the AND that follows leaves exactly the converted mask.
  PatBlt(compositeMask.dc(), 0, 0, w, h, WHITENESS);
  ASSERT_TRUE(BitBlt(compositeMask.dc(), 0, 0, w, h, maskDc, 0, 0, SRCAND));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const unsigned i = static_cast<unsigned>(x + y) % 4;
      // Entry 3 was white in the picture; the 0 here is the work of the mask blit.
      const std::uint32_t colours[4] = {0x102030, 0x405060, 0x708090, 0};
      EXPECT_EQ(GetPixel(frameBitmap, x, y), colours[i]);  // black where transparent
      EXPECT_EQ(GetPixel(compositeMask.bitmap(), x, y), i == 3 ? 1u : 0u);
    }
  }
  // The old bitmaps are selected back first, so that neither new one is still held by a DC when it
  // is deleted.
  SelectObject(frameDc, oldFrame);
  SelectObject(maskDc, oldMask);
  DeleteDC(frameDc);
  DeleteDC(maskDc);
  DeleteObject(frameBitmap);
  DeleteObject(maskBitmap);
}

}  // namespace
}  // namespace gditest
