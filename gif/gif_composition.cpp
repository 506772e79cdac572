// The composite: the image buffer (black where transparent) and the mask
// buffer (white where transparent), kept premultiplied so painting needs one
// AND of the mask and one XOR of the image. Every drawing is noted in
// FBuffers, so that painting redoes only the changed part.
#include <algorithm>

#include "gif/gif_image.h"

void TGIFImage::DrawCurrentFrame() {
  if (FFrameCount < 1 || FCurrentFrame < 1 || FCurrentFrame > FFrameCount) {
    FStatus = gsFrameRange;
    return;
  }
  TFrame& f = *Frame(FCurrentFrame);
  if (f.FDisposal == 3 && f.FSavedBitmap && f.FSavedMask) {
    // Keep what lies under the frame, to restore it when it is disposed.
    if (FTransparent)
      BitBlt(f.FSavedMask->Canvas()->Handle(), 0, 0, f.FWidth, f.FHeight, FMaskDC, f.FLeft, f.FTop,
             SRCCOPY);
    BitBlt(f.FSavedBitmap->Canvas()->Handle(), 0, 0, f.FWidth, f.FHeight, FImageDC, f.FLeft, f.FTop,
           SRCCOPY);
  }
  FBuffers.BeginCompositeDrawing();
  if (!f.FTransparent) {
    if (FTransparent) PatBlt(FMaskDC, f.FLeft, f.FTop, f.FWidth, f.FHeight, BLACKNESS);
    BitBlt(FImageDC, f.FLeft, f.FTop, f.FWidth, f.FHeight, f.FBitmap->Canvas()->Handle(), 0, 0,
           SRCCOPY);
    FBuffers.EndCompositeDrawing(RECT{f.FLeft, f.FTop, f.FLeft + f.FWidth, f.FTop + f.FHeight});
    return;
  }
  int w = f.FBitmap->Width();
  int h = f.FBitmap->Height();
  HDC mask = f.FMask->Canvas()->Handle();
  BitBlt(FMaskDC, f.FLeft, f.FTop, w, h, mask, 0, 0, SRCAND);
  // The mask's AND then the colours' XOR, in one pass where it can.
  gdi::MaskedXorBlt(FImageDC, f.FLeft, f.FTop, w, h, mask, 0, 0, f.FBitmap->Canvas()->Handle(), 0,
                    0);
  FBuffers.EndCompositeDrawing(RECT{f.FLeft, f.FTop, f.FLeft + w, f.FTop + h});
}

void TGIFImage::DisposeFrame(int index) {
  if (FFrameCount <= 0 || index < 1 || index > FFrameCount) {
    FStatus = gsFrameRange;
    return;
  }
  TFrame& f = *Frame(index);
  const RECT box{f.FLeft, f.FTop, f.FLeft + f.FWidth, f.FTop + f.FHeight};
  switch (f.FDisposal) {
    case 2:
      FBuffers.BeginCompositeDrawing();
      if (FTransparent) PatBlt(FMaskDC, f.FLeft, f.FTop, f.FWidth, f.FHeight, WHITENESS);
      PatBlt(FImageDC, f.FLeft, f.FTop, f.FWidth, f.FHeight, BLACKNESS);
      FBuffers.EndCompositeDrawing(box);
      break;
    case 3:
      if (!f.FSavedBitmap || !f.FSavedMask) break;
      FBuffers.BeginCompositeDrawing();
      if (FTransparent)
        BitBlt(FMaskDC, f.FLeft, f.FTop, f.FWidth, f.FHeight, f.FSavedMask->Canvas()->Handle(), 0,
               0, SRCCOPY);
      BitBlt(FImageDC, f.FLeft, f.FTop, f.FWidth, f.FHeight, f.FSavedBitmap->Canvas()->Handle(), 0,
             0, SRCCOPY);
      FBuffers.EndCompositeDrawing(box);
      break;
    default:
      break;
  }
}
