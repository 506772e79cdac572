// The control's off-screen buffers and what painting keeps between paints,
// in one owner: the composite (image and mask), the copy of what lies under
// the control, and the paint cache with its scratch. Making, releasing and
// reusing them happens here, so that the painting holds only its steps.
#pragma once

#include <cstdint>
#include <optional>

#include "gif/offscreen_buffer.h"
#include "gif/paint_cache.h"
#include "platform/gdi/gdi.h"

class TControlBuffers {
 public:
  // The composite's colours, black where transparent.
  TOffscreenBuffer Image;
  // White where transparent; only while some frame of the file is.
  TOffscreenBuffer Mask;
  // What the parent shows under the control.
  TOffscreenBuffer Back;
  // The control's size when Back was made; 0 x 0 while none could be.
  std::int32_t BackWidth = 0;
  std::int32_t BackHeight = 0;
  // The frame (1-based) whose saved copy the composite holds under that
  // frame's rectangle, put back by its disposal with nothing drawn since; 0
  // for none. The next frame over the same rectangle saves the same.
  int RestoredFrame = 0;

  // Replaces the image buffer with the load's one of width x height
  // compatible with `reference`, black (a compatible bitmap starts zero-filled, so no BLACKNESS
  // pass: a third of a large still picture's load; clearing one in place
  // costs more than making it, and a frame over all of a fresh one can lend
  // it its indices). False when it cannot be made.
  bool MakeImage(HDC reference, int width, int height);
  // The mask, when `wanted`, white of width x height (the one held, when of
  // that size); else none. False when a wanted mask cannot be made.
  bool MakeMask(HDC reference, int width, int height, bool wanted);
  // Last made first: the scratch, the background, the mask, the image.
  void Release();

  // The background of width x height: made anew and taken whole from
  // `canvas` at a new size. The size is kept only with a bitmap made for it,
  // so one that the memory bound refused is tried again at the next call.
  // Whether there is one.
  bool PrepareBackground(HDC canvas, int width, int height);
  // Takes what lies under `clip` on the canvas again.
  void GrabBackground(HDC canvas, const RECT& clip);

  // Around each drawing into the composite, so that painting redoes only
  // the part that changed: before it, and after it with what it covered
  // (image coordinates). A drawing also ends what a restore left shared.
  void BeginCompositeDrawing() {
    RestoredFrame = 0;
    paint_.Changes.Check(Image, Mask);
  }
  void EndCompositeDrawing(const RECT& box) { paint_.Changes.Note(Image, Mask, box); }

  bool PrepareScratch(HDC reference, int width, int height) {
    return paint_.PrepareScratch(reference, width, height);
  }
  HDC Scratch() const { return paint_.Scratch(); }
  // Whether an opaque picture shrunk onto `canvas` at width x height can be
  // kept stretched in the scratch (made if so): the same pixels come out as
  // from a stretch onto the canvas when every destination pixel takes
  // source pixels, a colour composite of the logical size onto a colour
  // canvas.
  bool KeepsStretched(HDC canvas, int width, int height, int imageWidth, int imageHeight);

  // The scratch composed again through `compose`: in full, or, while it
  // still holds what `key` describes, under a clip to the pixels the
  // composite's noted changes reach. Then the key is kept, with the bitmaps
  // it was composed from. Returns that changed part, or nothing when the
  // whole scratch was composed.
  template <class Compose>
  std::optional<RECT> RecomposeScratch(TPaintKey key, Compose compose);
  // A buffer to the canvas at (x, y), w x h. When the canvas still holds
  // what the last copy put there, at the same place and clip, only the
  // buffer's pixels within `changed` (null: all of them) changed since.
  void ShowBuffer(HDC canvas, HDC buffer, int x, int y, int w, int h, const RECT* changed);
  // The image buffer straight to the canvas at (x, y), passing the scratch
  // by: of a canvas that still holds the last copy, only the composite's
  // changes.
  void ShowImage(HDC canvas, int x, int y, int imageWidth, int imageHeight);

 private:
  // The scratch pixels that the composite's changes since the last paint
  // can reach, for a scratch of w x h at the composite's (0, 0), stretched
  // or not (never tiled).
  RECT ChangedTarget(int w, int h, int imageWidth, int imageHeight, bool stretched) const;
  // Fills in the bitmaps `key` is composed from; whether the scratch still
  // holds what it describes but for the composite's noted changes.
  bool Holds(TPaintKey& key) const;
  void Composed(const TPaintKey& key) { paint_.Composed(key, Image, Mask); }

  TPaintCache paint_;
};

template <class Compose>
std::optional<RECT> TControlBuffers::RecomposeScratch(TPaintKey key, Compose compose) {
  const bool known = Holds(key);
  const RECT r =
      known ? ChangedTarget(key.width, key.height, key.imageWidth, key.imageHeight, key.Stretched())
            : RECT{0, 0, key.width, key.height};
  if (r.left < r.right && r.top < r.bottom) {
    const HDC scratch = Scratch();
    if (known) IntersectClipRect(scratch, r.left, r.top, r.right, r.bottom);
    compose();
    if (known) SelectClipRgn(scratch, nullptr);
  }
  Composed(key);
  return known ? std::optional<RECT>(r) : std::nullopt;
}

// Inline, as the tick's painting had it.
inline bool TControlBuffers::KeepsStretched(HDC canvas, int width, int height, int imageWidth,
                                            int imageHeight) {
  const gdi::BitmapState image = gdi::GetBitmapState(gdi::CurrentBitmap(Image));
  return image.bitsPerPixel == 32 && image.width == imageWidth && image.height == imageHeight &&
         gdi::GetBitmapState(gdi::CurrentBitmap(canvas)).bitsPerPixel == 32 &&
         std::int64_t{imageWidth} * imageHeight > std::int64_t{width} * height &&
         PrepareScratch(canvas, width, height) &&
         gdi::GetBitmapState(gdi::CurrentBitmap(Scratch())).bitsPerPixel == 32;
}

inline void TControlBuffers::ShowImage(HDC canvas, int x, int y, int imageWidth, int imageHeight) {
  const bool known = paint_.Changes.Known(Image, Mask);
  const RECT r = ChangedTarget(imageWidth, imageHeight, imageWidth, imageHeight, false);
  paint_.TakenPastScratch(Image, Mask);
  ShowBuffer(canvas, Image, x, y, imageWidth, imageHeight, known ? &r : nullptr);
}
