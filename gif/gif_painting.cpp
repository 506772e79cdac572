// Painting: the composite over the saved background, flicker-free, with the
// display options Stretch, Tile, Center and AutoSize.
#include <algorithm>

#include "gif/gif_image.h"

void TGIFImage::Paint() {
  FCanvasDC = Canvas()->Handle();
  if (!FVisible || FEmpty || FFrameCount <= 0) return;
  const int width = Width();
  const int height = Height();
  if (FBackDC == 0 || width != FBackWidth || height != FBackHeight) {
    ReleaseBuffer(FBackDC, FBackOldBitmap);
    FBackWidth = width;
    FBackHeight = height;
    FBackDC = CreateCompatibleDC(FCanvasDC);
    FBackOldBitmap = SelectObject(FBackDC, CreateCompatibleBitmap(FCanvasDC, width, height));
    BitBlt(FBackDC, 0, 0, width, height, FCanvasDC, 0, 0, SRCCOPY);
  }
  if (FGrabBackground) {
    RECT clip = Canvas()->ClipRect();
    BitBlt(FBackDC, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top, FCanvasDC,
           clip.left, clip.top, SRCCOPY);
    FGrabBackground = false;
  }
  if (Frame(1)->FTransparent) {
    PaintTransparent(width, height);
  } else {
    PaintOpaque(width, height);
  }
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

}  // namespace

// The scratch pixels that the composite's changes since the last paint can
// reach, for a scratch of w x h at the composite's (0, 0), stretched when
// FStretching (never tiled).
RECT TGIFImage::ChangedTarget(int w, int h) const {
  const RECT& box = FChanges.Box();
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
  const HDC scratch = FScratchDC;
  BitBlt(scratch, 0, 0, w, h, FBackDC, x, y, SRCCOPY);
  if (FStretching) {
    StretchBlt(scratch, 0, 0, w, h, FMaskDC, 0, 0, FImageWidth, FImageHeight, SRCAND);
    StretchBlt(scratch, 0, 0, w, h, FImageDC, 0, 0, FImageWidth, FImageHeight, SRCINVERT);
  } else if (FTile) {
    // A logical width or height of 0 has no tiles to lay.
    if (FImageWidth <= 0 || FImageHeight <= 0) return;
    const int rows = h / FImageHeight + 1;
    const int columns = w / FImageWidth + 1;
    for (int row = 0; row < rows; ++row) {
      for (int column = 0; column < columns; ++column) {
        const int tx = column * FImageWidth;
        const int ty = row * FImageHeight;
        gdi::MaskedXorBlt(scratch, tx, ty, FImageWidth, FImageHeight, FMaskDC, 0, 0, FImageDC, 0,
                          0);
      }
    }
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
    x = (width - FImageWidth) / 2;
    y = (height - FImageHeight) / 2;
  }
  if (!PrepareScratch(w, h)) return;
  const HDC scratch = FScratchDC;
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
  key.bufferState = gdi::GetBitmapState(key.buffer);
  const bool known = key.path != kNone && key == FPaintKey && FChanges.Known(FImageDC, FMaskDC);
  const RECT r = known ? ChangedTarget(w, h) : RECT{0, 0, w, h};
  if (!Empty(r)) {
    if (known) IntersectClipRect(FScratchDC, r.left, r.top, r.right, r.bottom);
    compose();
    if (known) SelectClipRgn(FScratchDC, nullptr);
  }
  FChanges.Reset(FImageDC, FMaskDC);
  key.bufferState = gdi::GetBitmapState(key.buffer);
  FPaintKey = key;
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
  if (changed != nullptr && stamp.surface && stamp == FCanvasStamp) r = *changed;
  if (!Empty(r)) {
    BitBlt(FCanvasDC, x + r.left, y + r.top, r.right - r.left, r.bottom - r.top, buffer, r.left,
           r.top, SRCCOPY);
  }
  stamp.surfaceState = gdi::GetBitmapState(stamp.surface);
  FCanvasStamp = stamp;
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
                      PrepareScratch(width, height) && StateOf(FScratchDC).bitsPerPixel == 32;
    if (!keep) {
      SetStretchBltMode(FCanvasDC, COLORONCOLOR);
      StretchBlt(FCanvasDC, 0, 0, width, height, FImageDC, 0, 0, FImageWidth, FImageHeight,
                 SRCCOPY);
      return;
    }
    const HDC scratch = FScratchDC;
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
    const int rows = height / FImageHeight + 1;
    const int columns = width / FImageWidth + 1;
    for (int row = 0; row < rows; ++row) {
      for (int column = 0; column < columns; ++column) {
        BitBlt(FCanvasDC, column * FImageWidth, row * FImageHeight, FImageWidth, FImageHeight,
               FImageDC, 0, 0, SRCCOPY);
      }
    }
  } else {
    // One copy of the image buffer, centred or at the top-left corner: of a
    // canvas that still holds the last one, only the composite's changes.
    const int x = FCenter ? (width - FImageWidth) / 2 : 0;
    const int y = FCenter ? (height - FImageHeight) / 2 : 0;
    const bool known = FChanges.Known(FImageDC, FMaskDC);
    const RECT r = ChangedTarget(FImageWidth, FImageHeight);
    FChanges.Reset(FImageDC, FMaskDC);
    FPaintKey = TPaintKey{};  // the scratch missed the changes just taken
    ShowBuffer(FImageDC, x, y, FImageWidth, FImageHeight, known ? &r : nullptr);
  }
}

bool TGIFImage::PrepareScratch(int width, int height) {
  if (FScratchDC != 0 && width == FScratchWidth && height == FScratchHeight) return true;
  ReleaseBuffer(FScratchDC, FScratchOldBitmap);
  HDC dc = CreateCompatibleDC(FCanvasDC);
  HBITMAP bitmap = dc ? CreateCompatibleBitmap(FCanvasDC, width, height) : HBITMAP(0);
  if (!bitmap) {
    if (dc) DeleteDC(dc);
    return false;  // nothing can be shown
  }
  FScratchDC = dc;
  FScratchOldBitmap = SelectObject(dc, bitmap);
  FScratchWidth = width;
  FScratchHeight = height;
  return true;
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
