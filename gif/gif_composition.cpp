// The composite: the image buffer (black where transparent) and the mask
// buffer (white where transparent), kept premultiplied so painting needs one
// AND of the mask and one XOR of the image. Every drawing is noted in
// FBuffers, so that painting redoes only the changed part.
#include <algorithm>

#include "gif/gif_image.h"
#include "platform/vcl/sysutils.h"

namespace {

bool SameRectangle(const TFrame& a, const TFrame& b) {
  return a.FLeft == b.FLeft && a.FTop == b.FTop && a.FWidth == b.FWidth && a.FHeight == b.FHeight;
}

// Shared with another frame, or drawn into.
bool Written(const std::shared_ptr<vcl::TBitmap>& saved) {
  return saved && (saved.use_count() > 1 || gdi::GetBitmapState(saved->Handle()).version != 0);
}

}  // namespace

void TGIFImage::SaveUnder(int index) {
  TFrame& f = *Frame(index);
  const int restored = FBuffers.RestoredFrame;
  // Put back by this frame's own disposal: its copy holds these pixels.
  if (restored == index) return;
  // Put back by the frame before over the same rectangle: the same pixels.
  const TFrame* before = Frame(restored);
  if (before != nullptr && before->FDisposal == 3 && SameRectangle(*before, f) &&
      (before->FSavedNothing || (before->FSavedBitmap && before->FSavedMask))) {
    f.FSavedNothing = before->FSavedNothing;
    f.FSavedBitmap = before->FSavedBitmap;
    f.FSavedMask = before->FSavedMask;
    return;
  }
  // An area as the composite starts (the mask first: it is 32 times
  // smaller) is recorded, not copied.
  if ((!FTransparent || gdi::AreaIs(FMaskDC, f.FLeft, f.FTop, f.FWidth, f.FHeight, vcl::clWhite)) &&
      gdi::AreaIs(FImageDC, f.FLeft, f.FTop, f.FWidth, f.FHeight, vcl::clBlack)) {
    f.FSavedNothing = true;
    // Bitmaps never drawn into hold no pages and stay; a copy held for
    // another frame, or pixels of an earlier drawing, go.
    if (Written(f.FSavedBitmap) || Written(f.FSavedMask)) {
      f.FSavedBitmap.reset();
      f.FSavedMask.reset();
    }
    return;
  }
  f.FSavedNothing = false;
  // A copy shared with another frame is kept as it is for that frame.
  if (!f.FSavedBitmap || !f.FSavedMask || f.FSavedBitmap.use_count() > 1 ||
      f.FSavedMask.use_count() > 1) {
    try {
      f.MakeSavedBitmaps();
    } catch (const vcl::EOutOfMemory&) {
      // As a refused blit: nothing is saved, and the disposal restores nothing.
      f.FSavedBitmap.reset();
      f.FSavedMask.reset();
      return;
    }
  }
  if (FTransparent)
    BitBlt(f.FSavedMask->Canvas()->Handle(), 0, 0, f.FWidth, f.FHeight, FMaskDC, f.FLeft, f.FTop,
           SRCCOPY);
  BitBlt(f.FSavedBitmap->Canvas()->Handle(), 0, 0, f.FWidth, f.FHeight, FImageDC, f.FLeft, f.FTop,
         SRCCOPY);
}

void TGIFImage::DrawCurrentFrame() {
  if (FFrameCount < 1 || FCurrentFrame < 1 || FCurrentFrame > FFrameCount) {
    FStatus = gsFrameRange;
    return;
  }
  TFrame& f = *Frame(FCurrentFrame);
  // Keep what lies under the frame, to restore it when it is disposed.
  if (f.FDisposal == 3) SaveUnder(FCurrentFrame);
  FBuffers.BeginCompositeDrawing();
  // The frame's bitmaps are read as they are, through no context of their
  // own; a transparent one's mask and colours go in one pass, at its
  // picture's size.
  const int w = f.FTransparent ? f.FBitmap->Width() : f.FWidth;
  const int h = f.FTransparent ? f.FBitmap->Height() : f.FHeight;
  gdi::ComposeFrameBlt(FImageDC, FTransparent ? FMaskDC : HDC(), f.FLeft, f.FTop, w, h,
                       f.FBitmap->Handle(), f.FTransparent ? f.FMask->Handle() : HBITMAP());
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
    case 3: {
      if (!f.FSavedNothing && (!f.FSavedBitmap || !f.FSavedMask)) break;
      FBuffers.BeginCompositeDrawing();
      bool put = true;
      if (f.FSavedNothing) {
        if (FTransparent) put = PatBlt(FMaskDC, f.FLeft, f.FTop, f.FWidth, f.FHeight, WHITENESS);
        put = PatBlt(FImageDC, f.FLeft, f.FTop, f.FWidth, f.FHeight, BLACKNESS) && put;
      } else {
        if (FTransparent)
          put = BitBlt(FMaskDC, f.FLeft, f.FTop, f.FWidth, f.FHeight,
                       f.FSavedMask->Canvas()->Handle(), 0, 0, SRCCOPY);
        put = BitBlt(FImageDC, f.FLeft, f.FTop, f.FWidth, f.FHeight,
                     f.FSavedBitmap->Canvas()->Handle(), 0, 0, SRCCOPY) &&
              put;
      }
      FBuffers.EndCompositeDrawing(box);
      FBuffers.RestoredFrame = put ? index : 0;
      break;
    }
    default:
      break;
  }
}
