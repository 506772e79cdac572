// ComposeFrameBlt against the calls it stands for (the composite mask's
// SRCAND or BLACKNESS, then MaskedXorBlt or SRCCOPY into the image, the
// frame's bitmaps read through fresh DCs), on random cases: sizes and
// offsets that cut the frame, the image and the mask differently, clips and
// viewport origins on either destination, text and background colours,
// indexed and plain pictures and composites, no composite mask, and the
// formats and bad handles that only the separate calls handle.
#include "tests/gdi/support.h"

namespace gditest {
namespace {

class ComposeFrame : public GdiTest {};

// A colour bitmap from a random 8-bit DIB of a few colours (black and
// white among them), kept as indices where the layer keeps them.
HBITMAP IndexedBitmap(int w, int h, std::mt19937& rng) {
  static constexpr std::uint32_t kColours[] = {0x000000, 0xFFFFFF, 0x123456, 0xFF00FF};
  BITMAPINFO info{};
  info.bmiHeader = {40, w, -h, 1, 8, BI_RGB};
  info.bmiHeader.biClrUsed = 4;
  for (int i = 0; i < 4; ++i) {
    info.bmiColors[i] = {static_cast<BYTE>(kColours[i]), static_cast<BYTE>(kColours[i] >> 8),
                         static_cast<BYTE>(kColours[i] >> 16), 0};
  }
  const std::size_t stride = (static_cast<std::size_t>(w) + 3) / 4 * 4;
  std::vector<std::uint8_t> bits(stride * h);
  for (auto& b : bits) b = static_cast<std::uint8_t>(rng() % 5);  // 4: beyond the table, black
  return CreateDIBitmap(0, &info.bmiHeader, CBM_INIT, bits.data(), &info, DIB_RGB_COLORS);
}

// A bitmap selected into a memory DC of its own, freed in the platform's order.
class Selected {
 public:
  explicit Selected(HBITMAP bitmap) : dc_(CreateCompatibleDC(0)), bitmap_(bitmap) {
    if (bitmap_) old_ = SelectObject(dc_, bitmap_);
  }
  ~Selected() {
    if (bitmap_) SelectObject(dc_, old_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;
  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bitmap_; }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HBITMAP old_;
};

TEST_F(ComposeFrame, GivesWhatTheSeparateCallsGive) {
  std::mt19937 rng(26);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto rare = [&] { return uniform(0, 24) == 0; };
  for (int round = 0; round < 4000; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    // The composite: mostly a colour image and a mono mask of one size.
    const int iw = uniform(1, 100), ih = uniform(1, 14);
    const bool sameSize = uniform(0, 3) != 0;
    const int mw = sameSize ? iw : uniform(1, 100), mh = sameSize ? ih : uniform(1, 14);
    const bool indexedImage = rare();
    const int iBpp = rare() ? 1 : 32;
    const int mBpp = rare() ? 32 : 1;
    const bool noMask = uniform(0, 5) == 0;
    std::unique_ptr<Selected> images[2];
    std::unique_ptr<MemoryBitmap> masks[2];
    const std::mt19937 before = rng;
    for (int k = 0; k < 2; ++k) {
      rng = before;  // the same pixels in both
      if (indexedImage) {
        images[k] = std::make_unique<Selected>(IndexedBitmap(iw, ih, rng));
      } else {
        images[k] = std::make_unique<Selected>(CreateBitmap(iw, ih, 1, iBpp, nullptr));
        FillRandom(images[k]->bitmap(), rng);
      }
      masks[k] = std::make_unique<MemoryBitmap>(mw, mh, mBpp);
      FillRandom(masks[k]->bitmap(), rng);
    }
    // The frame: an indexed or plain picture, a mono mask (none: opaque).
    const int fw = uniform(1, 100), fh = uniform(1, 14);
    const bool indexedPicture = uniform(0, 1) == 0;
    HBITMAP pictureBitmap;
    if (indexedPicture) {
      pictureBitmap = IndexedBitmap(fw, fh, rng);
    } else {
      pictureBitmap = CreateBitmap(fw, fh, 1, rare() ? 1 : 32, nullptr);
      FillRandom(pictureBitmap, rng);
    }
    const bool opaque = uniform(0, 4) == 0;
    HBITMAP maskBitmap;
    if (!opaque) {
      const bool sameFrame = uniform(0, 3) != 0;
      maskBitmap = CreateBitmap(sameFrame ? fw : uniform(1, 100), sameFrame ? fh : uniform(1, 14),
                                1, rare() ? 32 : 1, nullptr);
      FillRandom(maskBitmap, rng);
    }
    // Read through fresh DCs by the separate calls.
    const Selected picture(pictureBitmap);
    const Selected mask(opaque ? HBITMAP() : maskBitmap);
    const HBITMAP pictureHandle = rare() ? HBITMAP() : picture.bitmap();

    const COLORREF text = rare() ? static_cast<COLORREF>(uniform(0, 0xFFFFFF)) : 0;
    const COLORREF bk = rare() ? static_cast<COLORREF>(uniform(0, 0xFFFFFF)) : 0xFFFFFF;
    const int iox = uniform(0, 3) == 0 ? uniform(-3, 3) : 0, ioy = uniform(-2, 2);
    const int mox = uniform(0, 3) == 0 ? uniform(-3, 3) : iox, moy = ioy;
    const bool clipImage = uniform(0, 3) == 0, clipMask = uniform(0, 3) == 0;
    const int clipL = uniform(-5, iw), clipT = uniform(-5, ih);
    const int clipR = clipL + uniform(0, 70), clipB = clipT + uniform(0, 9);
    for (int k = 0; k < 2; ++k) {
      SetTextColor(images[k]->dc(), text);
      SetBkColor(images[k]->dc(), bk);
      SetViewportOrgEx(images[k]->dc(), iox, ioy, nullptr);
      SetViewportOrgEx(masks[k]->dc(), mox, moy, nullptr);
      if (clipImage) IntersectClipRect(images[k]->dc(), clipL, clipT, clipR, clipB);
      if (clipMask) IntersectClipRect(masks[k]->dc(), clipL + 1, clipT, clipR, clipB + 1);
    }
    const int x = uniform(-12, iw), y = uniform(-4, ih);
    const int w = uniform(0, 9) == 0 ? uniform(-1, 3) : fw,
              h = uniform(0, 9) == 0 ? uniform(-1, 3) : fh;
    // Now and then a handle that is not a DC's.
    const HDC badDc(std::uintptr_t{0x7FFFFFF0});
    const HDC imageDc[2] = {rare() ? badDc : images[0]->dc(), images[1]->dc()};
    const HDC maskDc[2] = {noMask ? HDC() : masks[0]->dc(), masks[1]->dc()};
    const HDC pictureDc = pictureHandle ? picture.dc() : CreateCompatibleDC(0);
    BOOL expected;
    if (opaque) {
      const BOOL a = maskDc[0] ? PatBlt(maskDc[0], x, y, w, h, BLACKNESS) : TRUE;
      const BOOL b = BitBlt(imageDc[0], x, y, w, h, pictureDc, 0, 0, SRCCOPY);
      expected = a && b;
    } else {
      const BOOL a = maskDc[0] ? BitBlt(maskDc[0], x, y, w, h, mask.dc(), 0, 0, SRCAND) : TRUE;
      const BOOL b = gdi::MaskedXorBlt(imageDc[0], x, y, w, h, mask.dc(), 0, 0, pictureDc, 0, 0);
      expected = a && b;
    }
    if (!pictureHandle) DeleteDC(pictureDc);
    const HDC fusedImage = imageDc[0] == badDc ? badDc : images[1]->dc();
    const HDC fusedMask = noMask ? HDC() : maskDc[1];
    EXPECT_EQ(gdi::ComposeFrameBlt(fusedImage, fusedMask, x, y, w, h, pictureHandle,
                                   opaque ? HBITMAP() : mask.bitmap()),
              expected);
    ASSERT_EQ(FirstDifference(Snapshot(images[0]->bitmap()), Snapshot(images[1]->bitmap())), "");
    ASSERT_EQ(FirstDifference(Snapshot(masks[0]->bitmap()), Snapshot(masks[1]->bitmap())), "");
  }
}

// Rows wider than the kernels' steps, at every bit offset of the mask.
TEST_F(ComposeFrame, WideFramesAtEveryOffset) {
  std::mt19937 rng(3);
  for (int x = -33; x <= 33; ++x) {
    SCOPED_TRACE(testing::Message() << "x " << x);
    MemoryBitmap images[2] = {{300, 6, 32}, {300, 6, 32}};
    MemoryBitmap masks[2] = {{300, 6, 1}, {300, 6, 1}};
    for (int k = 0; k < 2; ++k) {
      std::mt19937 same(x + 100);
      FillRandom(images[k].bitmap(), same);
      FillRandom(masks[k].bitmap(), same);
    }
    const Selected picture(IndexedBitmap(290, 6, rng));
    MemoryBitmap mask(290, 6, 1);
    FillRandom(mask.bitmap(), rng);
    // Long clear and opaque runs beside mixed ones.
    for (int px = 64; px < 200; ++px) SetPixel(mask.bitmap(), px, 2, 1);
    for (int px = 64; px < 200; ++px) SetPixel(mask.bitmap(), px, 3, 0);
    BitBlt(masks[0].dc(), x, 0, 290, 6, mask.dc(), 0, 0, SRCAND);
    gdi::MaskedXorBlt(images[0].dc(), x, 0, 290, 6, mask.dc(), 0, 0, picture.dc(), 0, 0);
    EXPECT_TRUE(gdi::ComposeFrameBlt(images[1].dc(), masks[1].dc(), x, 0, 290, 6, picture.bitmap(),
                                     mask.bitmap()));
    ASSERT_EQ(FirstDifference(Snapshot(images[0].bitmap()), Snapshot(images[1].bitmap())), "");
    ASSERT_EQ(FirstDifference(Snapshot(masks[0].bitmap()), Snapshot(masks[1].bitmap())), "");
  }
}

}  // namespace
}  // namespace gditest
