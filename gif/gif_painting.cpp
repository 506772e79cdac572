// Painting: the composite over the saved background, flicker-free, with the
// display options Stretch, Tile, Center and AutoSize.
#include <algorithm>
#include <cstdint>

#include "gif/gif_image.h"

void TGIFImage::Paint() {
  FCanvasDC = Canvas()->Handle();
  if (!FVisible || FEmpty || FFrameCount <= 0) return;
  const int width = Width();
  const int height = Height();
  const bool background = FBuffers.PrepareBackground(FCanvasDC, width, height);
  if (FGrabBackground) {
    FBuffers.GrabBackground(FCanvasDC, Canvas()->ClipRect());
    FGrabBackground = false;
  }
  if (Frame(1)->FTransparent) {
    // Without what lies under it a transparent picture shows nothing.
    if (background) PaintTransparent(width, height);
  } else {
    PaintOpaque(width, height);
  }
}

namespace {

bool Empty(const RECT& r) {
  return r.left >= r.right || r.top >= r.bottom;
}

// The centring offset (extent - image) div 2, which fits an int for any int
// extent while the image is at most 2 x 65535 wide.
int Centred(int extent, int image) {
  return static_cast<int>((std::int64_t{extent} - image) / 2);
}

// The tiles [first, last) of `size` pixels laid from 0 along an axis of
// `extent` pixels (extent div size + 1 of them) that meet [lo, hi).
struct TileSpan {
  std::int64_t first = 0, last = 0;
};
TileSpan TilesMeeting(std::int64_t lo, std::int64_t hi, std::int64_t size, std::int64_t extent) {
  const std::int64_t count = extent / size + 1;
  const std::int64_t first = std::max<std::int64_t>(lo, 0) / size;
  const std::int64_t last = std::min(count, hi <= 0 ? 0 : (hi + size - 1) / size);
  return {first, std::max(first, last)};
}

// Every tile of a picture tiled over `w` x `h` that meets the clip box of
// `dc` (shifted by (-x, -y) into the tiling's coordinates), through `blt`:
// the others would be clipped away whole.
template <class Blt>
void ForEachTile(HDC dc, int x, int y, int w, int h, int tileWidth, int tileHeight, Blt blt) {
  RECT clip{};
  GetClipBox(dc, &clip);
  if (Empty(clip)) return;
  const TileSpan rows =
      TilesMeeting(std::int64_t{clip.top} - y, std::int64_t{clip.bottom} - y, tileHeight, h);
  const TileSpan columns =
      TilesMeeting(std::int64_t{clip.left} - x, std::int64_t{clip.right} - x, tileWidth, w);
  for (std::int64_t row = rows.first; row < rows.last; ++row) {
    for (std::int64_t column = columns.first; column < columns.last; ++column) {
      blt(static_cast<int>(column * tileWidth), static_cast<int>(row * tileHeight));
    }
  }
}

}  // namespace

// The background under the target and the composite laid over it, into the
// scratch: what a paint shows.
void TGIFImage::ComposeTransparent(int x, int y, int w, int h, int mode) {
  const HDC scratch = FBuffers.Scratch();
  BitBlt(scratch, 0, 0, w, h, FBackDC, x, y, SRCCOPY);
  if (FStretching && mode == HALFTONE) {
    // Mask and image averaged together: the picture flattened over the
    // background, as a thumbnail of it shows (an averaged image XORed would
    // be no blend).
    gdi::MaskedAverageBlt(scratch, 0, 0, w, h, FMaskDC, FImageDC, 0, 0, FImageWidth, FImageHeight);
  } else if (FStretching) {
    StretchBlt(scratch, 0, 0, w, h, FMaskDC, 0, 0, FImageWidth, FImageHeight, SRCAND);
    StretchBlt(scratch, 0, 0, w, h, FImageDC, 0, 0, FImageWidth, FImageHeight, SRCINVERT);
  } else if (FTile) {
    // A logical width or height of 0 has no tiles to lay. Of the others,
    // only those that reach the canvas's clip box can be shown.
    if (FImageWidth <= 0 || FImageHeight <= 0) return;
    ForEachTile(FCanvasDC, x, y, w, h, FImageWidth, FImageHeight, [&](int tx, int ty) {
      gdi::MaskedXorBlt(scratch, tx, ty, FImageWidth, FImageHeight, FMaskDC, 0, 0, FImageDC, 0, 0);
    });
  } else {
    // The mask's AND then the image's XOR, in one pass where it can.
    gdi::MaskedXorBlt(scratch, 0, 0, FImageWidth, FImageHeight, FMaskDC, 0, 0, FImageDC, 0, 0);
  }
}

void TGIFImage::PaintTransparent(int width, int height) {
  int x = 0;
  int y = 0;
  int w = FImageWidth;
  int h = FImageHeight;
  if (FStretching || FTile) {
    w = width;
    h = height;
  } else if (FCenter) {
    x = Centred(width, FImageWidth);
    y = Centred(height, FImageHeight);
  }
  if (!FBuffers.PrepareScratch(FCanvasDC, w, h)) return;  // nothing can be shown
  const HDC scratch = FBuffers.Scratch();
  // Enlarged, each destination pixel samples one source pixel, the same one
  // from mask and image: the default mode ANDs the pixels a shrink drops.
  // Shrunk, mask and image are averaged together (ComposeTransparent).
  const int mode = StretchModeFor(w, h);
  SetStretchBltMode(scratch, COLORONCOLOR);
  // The scratch is a pure function of the background under it and the
  // composite: when neither changed but for the composite's noted changes,
  // only the scratch pixels those reach are composed again.
  TPaintKey key{};
  key.path = FTile         ? TPaintKey::kNone
             : FStretching ? TPaintKey::kTransparentStretch
                           : TPaintKey::kTransparentAt;
  key.x = x;
  key.y = y;
  key.width = w;
  key.height = h;
  key.imageWidth = FImageWidth;
  key.imageHeight = FImageHeight;
  key.stretchMode = mode;
  const std::optional<RECT> changed =
      FBuffers.RecomposeScratch(key, [&] { ComposeTransparent(x, y, w, h, mode); });
  FBuffers.ShowBuffer(FCanvasDC, scratch, x, y, w, h, changed ? &*changed : nullptr);
}

void TGIFImage::PaintOpaque(int width, int height) {
  if (FStretching) {
    // Shrinking, a stretch reads more than it writes: the stretched picture
    // is kept in the scratch, where that gives the same pixels, and only its
    // changed part stretched again.
    // Shrunk, each pixel the mean of its area; enlarged, one source pixel.
    const int mode = StretchModeFor(width, height);
    if (!FBuffers.KeepsStretched(FCanvasDC, width, height, FImageWidth, FImageHeight)) {
      SetStretchBltMode(FCanvasDC, mode);
      StretchBlt(FCanvasDC, 0, 0, width, height, FImageDC, 0, 0, FImageWidth, FImageHeight,
                 SRCCOPY);
      return;
    }
    const HDC scratch = FBuffers.Scratch();
    SetStretchBltMode(scratch, mode);
    TPaintKey key{};
    key.path = TPaintKey::kOpaqueStretch;
    key.width = width;
    key.height = height;
    key.imageWidth = FImageWidth;
    key.imageHeight = FImageHeight;
    key.stretchMode = mode;
    const std::optional<RECT> changed = FBuffers.RecomposeScratch(key, [&] {
      StretchBlt(scratch, 0, 0, width, height, FImageDC, 0, 0, FImageWidth, FImageHeight, SRCCOPY);
    });
    FBuffers.ShowBuffer(FCanvasDC, scratch, 0, 0, width, height, changed ? &*changed : nullptr);
  } else if (FTile) {
    if (FImageWidth <= 0 || FImageHeight <= 0) return;
    ForEachTile(FCanvasDC, 0, 0, width, height, FImageWidth, FImageHeight, [&](int tx, int ty) {
      BitBlt(FCanvasDC, tx, ty, FImageWidth, FImageHeight, FImageDC, 0, 0, SRCCOPY);
    });
  } else {
    // One copy of the image buffer, centred or at the top-left corner.
    const int x = FCenter ? Centred(width, FImageWidth) : 0;
    const int y = FCenter ? Centred(height, FImageHeight) : 0;
    FBuffers.ShowImage(FCanvasDC, x, y, FImageWidth, FImageHeight);
  }
}

bool TGIFImage::Shrunk(int width, int height) const {
  return FImageWidth > width || FImageHeight > height;
}

int TGIFImage::StretchModeFor(int width, int height) const {
  return Shrunk(width, height) ? HALFTONE : COLORONCOLOR;
}

void TGIFImage::Repaint() {
  // At once, through the canvas's own context of the parent; nothing is
  // invalidated or erased.
  Paint();
}

void TGIFImage::WMPaint(vcl::TWMPaint& message) {
  const vcl::TControlStyle before = ControlStyle();
  FStretching = FStretch && (Width() != FImageWidth || Height() != FImageHeight);
  const bool opaque = ApplyOpaqueness();
  if (ControlStyle() != before) {
    Invalidate();
  } else {
    FGrabBackground = !opaque;
    vcl::TGraphicControl::WMPaint(message);
  }
  const bool runOut = FLoopCount > 0 && FIteration > FLoopCount;
  FTimer->SetEnabled(FMultiFrame && FAnimate && !FEmpty && !runOut);
}

bool TGIFImage::Opaque() const {
  // No frames, or a logical image of no width or height, cover nothing.
  return FVisible && !FEmpty && !FTransparent && FFrameCount > 0 && FImageWidth > 0 &&
         FImageHeight > 0 &&
         (FTile || FStretching || (Width() <= FImageWidth && Height() <= FImageHeight));
}

bool TGIFImage::ApplyOpaqueness() {
  const bool opaque = Opaque();
  vcl::TControlStyle style = ControlStyle();
  if (opaque) {
    style.Include(vcl::csOpaque);
  } else {
    style.Exclude(vcl::csOpaque);
  }
  SetControlStyle(style);
  return opaque;
}

void TGIFImage::SetAutoSize(bool value) {
  if (value == FAutoSize) return;
  FAutoSize = value;
  if (value && !FEmpty) {
    SetBounds(Left(), Top(), FImageWidth, FImageHeight);
    Invalidate();
  }
}

void TGIFImage::SetCenter(bool value) {
  if (value == FCenter) return;
  FCenter = value;
  Invalidate();
}

void TGIFImage::SetStretch(bool value) {
  if (value == FStretch) return;
  FStretch = value;
  Invalidate();
}

void TGIFImage::SetTile(bool value) {
  if (value == FTile) return;
  FTile = value;
  Invalidate();
}

void TGIFImage::SetVisible(bool value) {
  if (value == FVisible) return;
  FVisible = value;
  Invalidate();
}
