// What painting keeps between paints so that a tick redoes only the part of
// the picture that its frame changed: the composite's changes since the
// kept buffer was last composed from it, and what that buffer was composed
// from. Anything not noted here (another writer, a new load, a new size, a
// fresh background) makes the next paint compose the whole buffer again.
#pragma once

#include <cstdint>

#include "gif/offscreen_buffer.h"
#include "platform/gdi/gdi.h"

// The composite's changes noted by the composition since painting took it.
class TCompositeChanges {
 public:
  // Before the composition draws into the composite: a change since the
  // last note that did not come through Note makes everything changed.
  void Check(HDC image, HDC mask);
  // After it drew: the pixels within `box` (image coordinates) changed.
  void Note(HDC image, HDC mask, const RECT& box);
  // Painting has composed from the composite as it is now.
  void Reset(HDC image, HDC mask);
  // Only the pixels within Box() can differ from what painting last took.
  bool Known(HDC image, HDC mask) const;
  const RECT& Box() const { return box_; }

 private:
  struct Stamp {
    HBITMAP image, mask;
    gdi::BitmapState imageState, maskState;
    friend bool operator==(const Stamp&, const Stamp&) = default;
  };
  static Stamp Take(HDC image, HDC mask);

  Stamp stamp_{};
  RECT box_{};
  bool whole_ = true;
};

// What the kept buffer was last composed from; equal keys and known changes
// mean that the buffer only needs those changes redone.
struct TPaintKey {
  // How the buffer was composed: kNone, nothing reusable; the composite over
  // the background at a place or stretched; the composite alone stretched.
  enum TPath { kNone, kTransparentAt, kTransparentStretch, kOpaqueStretch };
  int path = kNone;
  int x = 0, y = 0, width = 0, height = 0;
  int imageWidth = 0, imageHeight = 0;
  int stretchMode = 0;
  HBITMAP back, buffer;
  gdi::BitmapState backState, bufferState;
  friend bool operator==(const TPaintKey&, const TPaintKey&) = default;
  bool Stretched() const { return path == kTransparentStretch || path == kOpaqueStretch; }
  bool OverBackground() const { return path != kOpaqueStretch; }
};

// Where a buffer (the scratch, or the image buffer of an opaque picture) was
// last copied to the canvas, and the canvas's version right after: while
// nothing else drew into the canvas (or viewed it writably) it still holds
// the buffer there, so only the buffer's changed pixels need copying again.
struct TCanvasStamp {
  HBITMAP surface, buffer;
  gdi::BitmapState surfaceState;
  POINT origin;
  RECT clip{};
  COLORREF text = 0, back = 0;  // what a mono buffer would become
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const TCanvasStamp&, const TCanvasStamp&) = default;
};

// What painting keeps between paints: the scratch it composes in, what the
// scratch was composed from, where a buffer was last copied to the canvas,
// and the composite's changes since. Held with the buffers by
// TControlBuffers (gif/control_buffers.h).
class TPaintCache {
 public:
  // The composition notes its drawing into the composite here.
  TCompositeChanges Changes;

  // The scratch of width x height compatible with `reference`, kept while
  // the size holds (making and zero-filling it was a third of a tick; every
  // paint overwrites what it shows of it); false when it cannot be made.
  bool PrepareScratch(HDC reference, int width, int height);
  HDC Scratch() const { return scratch_; }
  void ReleaseScratch() { scratch_.Release(); }

  // Whether the scratch still holds what `key` describes but for the
  // composite's changes since (Changes.Box()); fills in the key's buffer
  // state.
  bool Holds(TPaintKey& key, HDC image, HDC mask) const;
  // The scratch has just been composed from the composite as `key` says.
  void Composed(TPaintKey key, HDC image, HDC mask);
  // The composite's changes were just taken by a copy that passed the
  // scratch by, which so missed them.
  void TakenPastScratch(HDC image, HDC mask);

  // Whether the canvas still holds what the last copy put there, the copy
  // now being the one `stamp` describes.
  bool CanvasHolds(const TCanvasStamp& stamp) const { return stamp.surface && stamp == stamp_; }
  // A buffer has just been copied to the canvas as `stamp` describes.
  void Copied(TCanvasStamp stamp);

 private:
  TOffscreenBuffer scratch_;
  TPaintKey key_;
  TCanvasStamp stamp_;
};

// Destination pixels [first, last) of an axis of `destination` pixels that
// can take a source pixel in [lo, hi) when an axis of `source` pixels is
// stretched onto it (by nearest neighbour with or without the combining of
// a shrinking axis, or by area).
struct TAxisRange {
  std::int64_t first = 0, last = 0;
};
TAxisRange StretchedRange(std::int64_t lo, std::int64_t hi, std::int64_t source,
                          std::int64_t destination);
