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
  const bool background = PrepareBackground(width, height);
  if (Frame(1)->FTransparent) {
    // Without what lies under it a transparent picture shows nothing.
    if (background) PaintTransparent(width, height);
  } else {
    PaintOpaque(width, height);
  }
}

// The copy of what lies under the control: taken whole at a new size, and
// under the clip when asked. The size is kept only with a bitmap made for
// it, so one that the memory bound refused is tried again at the next paint.
bool TGIFImage::PrepareBackground(int width, int height) {
  if (FBackDC == 0 || width != FBackWidth || height != FBackHeight) {
    FBackWidth = 0;
    FBackHeight = 0;
    if (FBackDC.Make(FCanvasDC, width, height, TOffscreenBuffer::TKind::kCompatible)) {
      FBackWidth = width;
      FBackHeight = height;
      BitBlt(FBackDC, 0, 0, width, height, FCanvasDC, 0, 0, SRCCOPY);
    }
  }
  if (FGrabBackground) {
    const RECT clip = Canvas()->ClipRect();
    if (FBackDC) {
      BitBlt(FBackDC, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top,
             FCanvasDC, clip.left, clip.top, SRCCOPY);
    }
    FGrabBackground = false;
  }
  return static_cast<bool>(FBackDC);
}

namespace {

enum Path { kNone, kTransparentAt, kTransparentStretch, kOpaqueStretch };

HBITMAP BitmapOf(HDC dc) {
  return dc ? gdi::CurrentBitmap(dc) : HBITMAP();
}

gdi::BitmapState StateOf(HDC dc) {
  return gdi::GetBitmapState(BitmapOf(dc));
}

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

// The scratch pixels that the composite's changes since the last paint can
// reach, for a scratch of w x h at the composite's (0, 0), stretched when
// FStretching (never tiled).
RECT TGIFImage::ChangedTarget(int w, int h) const {
  const RECT& box = FPaint.Changes.Box();
  if (Empty(box)) return RECT{};
  if (FStretching) {
    const TAxisRange cols = StretchedRange(box.left, box.right, FImageWidth, w);
    const TAxisRange rows = StretchedRange(box.top, box.bottom, FImageHeight, h);
    return RECT{static_cast<LONG>(cols.first), static_cast<LONG>(rows.first),
                static_cast<LONG>(cols.last), static_cast<LONG>(rows.last)};
  }
  return RECT{std::max<LONG>(box.left, 0), std::max<LONG>(box.top, 0),
              std::min<LONG>({box.right, FImageWidth, w}),
              std::min<LONG>({box.bottom, FImageHeight, h})};
}

// The background under the target and the composite laid over it, into the
// scratch: what a paint shows.
void TGIFImage::ComposeTransparent(int x, int y, int w, int h) {
  const HDC scratch = FPaint.Scratch();
  BitBlt(scratch, 0, 0, w, h, FBackDC, x, y, SRCCOPY);
  if (FStretching) {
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
  if (!FPaint.PrepareScratch(FCanvasDC, w, h)) return;  // nothing can be shown
  const HDC scratch = FPaint.Scratch();
  // Each destination pixel samples one source pixel, the same one from mask
  // and image: the default mode ANDs the pixels a shrink drops.
  SetStretchBltMode(scratch, COLORONCOLOR);
  // The scratch is a pure function of the background under it and the
  // composite: when neither changed but for the composite's noted changes,
  // only the scratch pixels those reach are composed again, under a clip.
  TPaintKey key{};
  key.path = FTile ? kNone : FStretching ? kTransparentStretch : kTransparentAt;
  key.x = x;
  key.y = y;
  key.width = w;
  key.height = h;
  key.imageWidth = FImageWidth;
  key.imageHeight = FImageHeight;
  key.stretchMode = COLORONCOLOR;
  key.back = BitmapOf(FBackDC);
  key.backState = gdi::GetBitmapState(key.back);
  key.buffer = BitmapOf(scratch);
  const std::optional<RECT> changed =
      RecomposeScratch(key, w, h, [&] { ComposeTransparent(x, y, w, h); });
  ShowBuffer(scratch, x, y, w, h, changed ? &*changed : nullptr);
}

// The scratch composed again through `compose`: in full, or, while it still
// holds what `key` describes, under a clip to the pixels the composite's noted
// changes reach. Then the key is kept. Returns that changed part, or nothing
// when the whole scratch was composed.
template <class Compose>
std::optional<RECT> TGIFImage::RecomposeScratch(TPaintKey key, int w, int h, Compose compose) {
  const bool known = FPaint.Holds(key, FImageDC, FMaskDC);
  const RECT r = known ? ChangedTarget(w, h) : RECT{0, 0, w, h};
  if (!Empty(r)) {
    const HDC scratch = FPaint.Scratch();
    if (known) IntersectClipRect(scratch, r.left, r.top, r.right, r.bottom);
    compose();
    if (known) SelectClipRgn(scratch, nullptr);
  }
  FPaint.Composed(key, FImageDC, FMaskDC);
  return known ? std::optional<RECT>(r) : std::nullopt;
}

// A buffer to the canvas at (x, y), w x h. When the canvas still holds what
// the last copy of this buffer put there, at the same place and clip, only
// the buffer's pixels within `changed` (null: all of them) changed since.
void TGIFImage::ShowBuffer(HDC buffer, int x, int y, int w, int h, const RECT* changed) {
  TCanvasStamp stamp{};
  stamp.surface = BitmapOf(FCanvasDC);
  stamp.buffer = BitmapOf(buffer);
  stamp.surfaceState = gdi::GetBitmapState(stamp.surface);
  GetViewportOrgEx(FCanvasDC, &stamp.origin);
  GetClipBox(FCanvasDC, &stamp.clip);
  stamp.text = GetTextColor(FCanvasDC);
  stamp.back = GetBkColor(FCanvasDC);
  stamp.x = x;
  stamp.y = y;
  stamp.width = w;
  stamp.height = h;
  RECT r{0, 0, w, h};
  if (changed != nullptr && FPaint.CanvasHolds(stamp)) r = *changed;
  if (!Empty(r)) {
    BitBlt(FCanvasDC, x + r.left, y + r.top, r.right - r.left, r.bottom - r.top, buffer, r.left,
           r.top, SRCCOPY);
  }
  FPaint.Copied(stamp);
}

void TGIFImage::PaintOpaque(int width, int height) {
  if (FStretching) {
    // Shrinking, a stretch reads more than it writes: the stretched picture
    // is kept in the scratch and only its changed part stretched again. The
    // same pixels come out as from a stretch onto the canvas when every
    // destination pixel takes source pixels: a colour composite of the
    // logical size, onto a colour canvas.
    const gdi::BitmapState image = StateOf(FImageDC);
    const bool keep = image.bitsPerPixel == 32 && image.width == FImageWidth &&
                      image.height == FImageHeight && StateOf(FCanvasDC).bitsPerPixel == 32 &&
                      std::int64_t{FImageWidth} * FImageHeight > std::int64_t{width} * height &&
                      FPaint.PrepareScratch(FCanvasDC, width, height) &&
                      StateOf(FPaint.Scratch()).bitsPerPixel == 32;
    if (!keep) {
      SetStretchBltMode(FCanvasDC, COLORONCOLOR);
      StretchBlt(FCanvasDC, 0, 0, width, height, FImageDC, 0, 0, FImageWidth, FImageHeight,
                 SRCCOPY);
      return;
    }
    const HDC scratch = FPaint.Scratch();
    SetStretchBltMode(scratch, COLORONCOLOR);
    TPaintKey key{};
    key.path = kOpaqueStretch;
    key.width = width;
    key.height = height;
    key.imageWidth = FImageWidth;
    key.imageHeight = FImageHeight;
    key.stretchMode = COLORONCOLOR;
    key.buffer = BitmapOf(scratch);
    const std::optional<RECT> changed = RecomposeScratch(key, width, height, [&] {
      StretchBlt(scratch, 0, 0, width, height, FImageDC, 0, 0, FImageWidth, FImageHeight, SRCCOPY);
    });
    ShowBuffer(scratch, 0, 0, width, height, changed ? &*changed : nullptr);
  } else if (FTile) {
    if (FImageWidth <= 0 || FImageHeight <= 0) return;
    ForEachTile(FCanvasDC, 0, 0, width, height, FImageWidth, FImageHeight, [&](int tx, int ty) {
      BitBlt(FCanvasDC, tx, ty, FImageWidth, FImageHeight, FImageDC, 0, 0, SRCCOPY);
    });
  } else {
    // One copy of the image buffer, centred or at the top-left corner: of a
    // canvas that still holds the last one, only the composite's changes.
    const int x = FCenter ? Centred(width, FImageWidth) : 0;
    const int y = FCenter ? Centred(height, FImageHeight) : 0;
    const bool known = FPaint.Changes.Known(FImageDC, FMaskDC);
    const RECT r = ChangedTarget(FImageWidth, FImageHeight);
    FPaint.TakenPastScratch(FImageDC, FMaskDC);
    ShowBuffer(FImageDC, x, y, FImageWidth, FImageHeight, known ? &r : nullptr);
  }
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
