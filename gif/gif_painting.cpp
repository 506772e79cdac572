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
  // A logical width or height of 0 has no tiles to lay.
  const bool canTile = FImageWidth > 0 && FImageHeight > 0;

  if (Frame(1)->FTransparent) {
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
    BitBlt(scratch, 0, 0, w, h, FBackDC, x, y, SRCCOPY);
    if (FStretching) {
      StretchBlt(scratch, 0, 0, w, h, FMaskDC, 0, 0, FImageWidth, FImageHeight, SRCAND);
      StretchBlt(scratch, 0, 0, w, h, FImageDC, 0, 0, FImageWidth, FImageHeight, SRCINVERT);
    } else if (FTile) {
      if (canTile) {
        const int rows = h / FImageHeight + 1;
        const int columns = w / FImageWidth + 1;
        for (int row = 0; row < rows; ++row) {
          for (int column = 0; column < columns; ++column) {
            const int tx = column * FImageWidth;
            const int ty = row * FImageHeight;
            BitBlt(scratch, tx, ty, FImageWidth, FImageHeight, FMaskDC, 0, 0, SRCAND);
            BitBlt(scratch, tx, ty, FImageWidth, FImageHeight, FImageDC, 0, 0, SRCINVERT);
          }
        }
      }
    } else {
      BitBlt(scratch, 0, 0, FImageWidth, FImageHeight, FMaskDC, 0, 0, SRCAND);
      BitBlt(scratch, 0, 0, FImageWidth, FImageHeight, FImageDC, 0, 0, SRCINVERT);
    }
    BitBlt(FCanvasDC, x, y, w, h, scratch, 0, 0, SRCCOPY);
    return;
  }

  if (FStretching) {
    StretchBlt(FCanvasDC, 0, 0, width, height, FImageDC, 0, 0, FImageWidth, FImageHeight, SRCCOPY);
  } else if (FTile) {
    if (!canTile) return;
    const int rows = height / FImageHeight + 1;
    const int columns = width / FImageWidth + 1;
    for (int row = 0; row < rows; ++row) {
      for (int column = 0; column < columns; ++column) {
        BitBlt(FCanvasDC, column * FImageWidth, row * FImageHeight, FImageWidth, FImageHeight,
               FImageDC, 0, 0, SRCCOPY);
      }
    }
  } else if (FCenter) {
    BitBlt(FCanvasDC, (width - FImageWidth) / 2, (height - FImageHeight) / 2, FImageWidth,
           FImageHeight, FImageDC, 0, 0, SRCCOPY);
  } else {
    BitBlt(FCanvasDC, 0, 0, FImageWidth, FImageHeight, FImageDC, 0, 0, SRCCOPY);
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
  const bool opaque =
      FVisible && !FEmpty && !FTransparent &&
      (FTile || FStretching || (Width() <= FImageWidth && Height() <= FImageHeight));
  vcl::TControlStyle style = before;
  if (opaque) {
    style.Include(vcl::csOpaque);
  } else {
    style.Exclude(vcl::csOpaque);
  }
  SetControlStyle(style);
  if (style != before) {
    Invalidate();
  } else {
    FGrabBackground = !opaque;
    vcl::TGraphicControl::WMPaint(message);
  }
  const bool runOut = FLoopCount > 0 && FIteration > FLoopCount;
  FTimer->SetEnabled(FMultiFrame && FAnimate && !FEmpty && !runOut);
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
