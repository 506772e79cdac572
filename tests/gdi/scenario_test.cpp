// The GIF control's use of the API end to end (composition and painting):
// frames composed into an image and a mask buffer, then laid over a
// background on a form surface; plus long rows through the word kernels.
#include "support.h"

namespace gditest {
namespace {

using Scenario = GdiTest;

// A frame: colour bitmap black where transparent, colour mask (as made from a
// 1-bit DIB through the screen DC) white where transparent.
struct Frame {
  int left, top, width, height;
  std::vector<int> transparent;  // 1 where transparent
  std::vector<std::uint32_t> colour;
  HBITMAP bitmap, mask;
  HDC bitmapDc, maskDc;
  HBITMAP oldBitmap, oldMask;
};

Frame MakeFrame(int left, int top, int w, int h, std::mt19937& rng) {
  Frame f{left, top, w, h, {}, {}, {}, {}, {}, {}, {}, {}};
  HDC screen = GetDC(0);
  f.bitmap = CreateCompatibleBitmap(screen, w, h);
  f.mask = CreateCompatibleBitmap(screen, w, h);
  ReleaseDC(0, screen);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool t = rng() % 3 == 0;
      const std::uint32_t c = (rng() & 0xFFFFFF) | 0x010101;  // never black
      f.transparent.push_back(t);
      f.colour.push_back(c);
      SetPixel(f.bitmap, x, y, t ? 0 : c);
      SetPixel(f.mask, x, y, t ? 0xFFFFFF : 0);
    }
  }
  f.bitmapDc = CreateCompatibleDC(0);
  f.maskDc = CreateCompatibleDC(0);
  f.oldBitmap = SelectObject(f.bitmapDc, f.bitmap);
  f.oldMask = SelectObject(f.maskDc, f.mask);
  return f;
}

void FreeFrame(Frame& f) {
  SelectObject(f.bitmapDc, f.oldBitmap);
  SelectObject(f.maskDc, f.oldMask);
  DeleteDC(f.bitmapDc);
  DeleteDC(f.maskDc);
  DeleteObject(f.bitmap);
  DeleteObject(f.mask);
}

TEST_F(Scenario, ComposeTransparentFramesAndPaintOverTheBackground) {
  std::mt19937 rng(17);
  const int W = 37, H = 29;
  HDC screen = GetDC(0);
  // Image buffer (black) and mask buffer (white), as after a load.
  HDC imageDc = CreateCompatibleDC(screen);
  HBITMAP image = CreateCompatibleBitmap(screen, W, H);
  HBITMAP oldImage = SelectObject(imageDc, image);
  HDC maskDc = CreateCompatibleDC(screen);
  HBITMAP maskBitmap = CreateBitmap(W, H, 1, 1, nullptr);
  HBITMAP oldMaskBitmap = SelectObject(maskDc, maskBitmap);
  ReleaseDC(0, screen);
  PatBlt(imageDc, 0, 0, W, H, BLACKNESS);
  PatBlt(maskDc, 0, 0, W, H, WHITENESS);

  // Model: per pixel, opaque colour or transparent.
  std::vector<int> modelT(W * H, 1);
  std::vector<std::uint32_t> modelC(W * H, 0);
  struct Place {
    int l, t, w, h;
  };
  for (Place p :
       {Place{0, 0, W, H}, Place{3, 5, 17, 9}, Place{20, 1, 17, 28}, Place{1, 20, 33, 7}}) {
    Frame f = MakeFrame(p.l, p.t, p.w, p.h, rng);
    ASSERT_TRUE(BitBlt(maskDc, f.left, f.top, f.width, f.height, f.maskDc, 0, 0, SRCAND));
    ASSERT_TRUE(BitBlt(imageDc, f.left, f.top, f.width, f.height, f.maskDc, 0, 0, SRCAND));
    ASSERT_TRUE(BitBlt(imageDc, f.left, f.top, f.width, f.height, f.bitmapDc, 0, 0, SRCINVERT));
    for (int y = 0; y < f.height; ++y) {
      for (int x = 0; x < f.width; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * f.width + x;
        if (f.transparent[i]) continue;
        const std::size_t m = static_cast<std::size_t>(f.top + y) * W + f.left + x;
        modelT[m] = 0;
        modelC[m] = f.colour[i];
      }
    }
    FreeFrame(f);
  }
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const std::size_t m = static_cast<std::size_t>(y) * W + x;
      ASSERT_EQ(GetPixel(maskBitmap, x, y), static_cast<std::uint32_t>(modelT[m]));
      ASSERT_EQ(GetPixel(image, x, y), modelT[m] ? 0u : modelC[m]);  // premultiplied
    }
  }

  // Paint (the transparent path) on a form surface, control at (6, 4)
  // of size 45 x 35, picture centred.
  HBITMAP surface = CreateBitmap(60, 50, 1, 32, nullptr);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 60; ++x)
      SetPixel(surface, x, y, static_cast<std::uint32_t>(x * 0x0400 + y * 4));
  HDC canvas = gdi::CreateSurfaceDC(surface);
  SetViewportOrgEx(canvas, 6, 4, nullptr);
  IntersectClipRect(canvas, 0, 0, 45, 35);
  const int cw = 45, ch = 35;
  HDC backDc = CreateCompatibleDC(canvas);
  HBITMAP back = CreateCompatibleBitmap(canvas, cw, ch);
  HBITMAP oldBack = SelectObject(backDc, back);
  ASSERT_TRUE(BitBlt(backDc, 0, 0, cw, ch, canvas, 0, 0, SRCCOPY));
  const int x0 = (cw - W) / 2, y0 = (ch - H) / 2;
  HDC scratchDc = CreateCompatibleDC(canvas);
  HBITMAP scratch = CreateCompatibleBitmap(canvas, W, H);
  HBITMAP oldScratch = SelectObject(scratchDc, scratch);
  ASSERT_TRUE(BitBlt(scratchDc, 0, 0, W, H, backDc, x0, y0, SRCCOPY));
  ASSERT_TRUE(BitBlt(scratchDc, 0, 0, W, H, maskDc, 0, 0, SRCAND));
  ASSERT_TRUE(BitBlt(scratchDc, 0, 0, W, H, imageDc, 0, 0, SRCINVERT));
  ASSERT_TRUE(BitBlt(canvas, x0, y0, W, H, scratchDc, 0, 0, SRCCOPY));
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const std::size_t m = static_cast<std::size_t>(y) * W + x;
      const int sx = 6 + x0 + x, sy = 4 + y0 + y;
      const std::uint32_t under = static_cast<std::uint32_t>(sx * 0x0400 + sy * 4);
      ASSERT_EQ(GetPixel(surface, sx, sy), modelT[m] ? under : modelC[m]) << x << "," << y;
    }
  }

  SelectObject(scratchDc, oldScratch);
  DeleteObject(scratch);
  DeleteDC(scratchDc);
  SelectObject(backDc, oldBack);
  DeleteObject(back);
  DeleteDC(backDc);
  DeleteDC(canvas);
  DeleteObject(surface);
  SelectObject(imageDc, oldImage);
  DeleteObject(image);
  DeleteDC(imageDc);
  SelectObject(maskDc, oldMaskBitmap);
  DeleteObject(maskBitmap);
  DeleteDC(maskDc);
}

// Long rows: the interior word loops of the mono kernels and the colour
// loops, every format pair, against the reference.
TEST_F(Scenario, LongRowsAgainstTheReference) {
  std::mt19937 rng(23);
  for (auto [dBpp, sBpp] :
       {std::pair{1, 1}, std::pair{32, 1}, std::pair{1, 32}, std::pair{32, 32}}) {
    MemoryBitmap d(700, 3, dBpp), s(700, 3, sBpp);
    for (int round = 0; round < 20; ++round) {
      FillRandom(d.bitmap(), rng);
      FillRandom(s.bitmap(), rng);
      const int dx = static_cast<int>(rng() % 64), sx = static_cast<int>(rng() % 64);
      const int w = 500 + static_cast<int>(rng() % 150);
      const DWORD rops[] = {SRCCOPY, SRCAND, SRCINVERT, DSTANDNOTSRC};
      const DWORD rop = rops[rng() % 4];
      Image expected = Snapshot(d.bitmap());
      ReferenceBitBlt(expected, {}, dx, 0, w, 3, Snapshot(s.bitmap()), {}, sx, 0, rop);
      ASSERT_TRUE(BitBlt(d.dc(), dx, 0, w, 3, s.dc(), sx, 0, rop));
      ASSERT_EQ(FirstDifference(expected, Snapshot(d.bitmap())), "") << dBpp << "<-" << sBpp;
    }
  }
}

}  // namespace
}  // namespace gditest
