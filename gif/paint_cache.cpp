#include "gif/paint_cache.h"

#include <algorithm>

namespace {

bool Empty(const RECT& r) {
  return r.left >= r.right || r.top >= r.bottom;
}

}  // namespace

TCompositeChanges::Stamp TCompositeChanges::Take(HDC image, HDC mask) {
  Stamp s{};
  const gdi::DcBitmap i = image ? gdi::CurrentBitmapState(image) : gdi::DcBitmap{};
  const gdi::DcBitmap m = mask ? gdi::CurrentBitmapState(mask) : gdi::DcBitmap{};
  s.image = i.bitmap;
  s.mask = m.bitmap;
  s.imageState = i.state;
  s.maskState = m.state;
  return s;
}

void TCompositeChanges::Check(HDC image, HDC mask) {
  // Sticks until Reset: later notes widen the box but cannot make the changes known again.
  if (!(Take(image, mask) == stamp_)) whole_ = true;
}

void TCompositeChanges::Note(HDC image, HDC mask, const RECT& box) {
  // Restamped even for an empty box, or the next Check would take this drawing for a foreign one.
  stamp_ = Take(image, mask);
  if (Empty(box)) return;
  if (Empty(box_)) {
    box_ = box;
    return;
  }
  box_ = RECT{std::min(box_.left, box.left), std::min(box_.top, box.top),
              std::max(box_.right, box.right), std::max(box_.bottom, box.bottom)};
}

void TCompositeChanges::Reset(HDC image, HDC mask) {
  stamp_ = Take(image, mask);
  box_ = RECT{};
  whole_ = false;
}

bool TCompositeChanges::Known(HDC image, HDC mask) const {
  return !whole_ && Take(image, mask) == stamp_;
}

bool TPaintCache::PrepareScratch(HDC reference, int width, int height) {
  if (scratch_ && width == scratch_.Width() && height == scratch_.Height()) return true;
  return scratch_.Make(reference, width, height, TOffscreenBuffer::TKind::kCompatible);
}

bool TPaintCache::Holds(TPaintKey& key, HDC image, HDC mask) const {
  key.bufferState = gdi::GetBitmapState(key.buffer);
  return key.path != 0 && key == key_ && Changes.Known(image, mask);
}

void TPaintCache::Composed(TPaintKey key, HDC image, HDC mask) {
  Changes.Reset(image, mask);
  // Read after composing, as drawing into the buffer changes its state.
  key.bufferState = gdi::GetBitmapState(key.buffer);
  key_ = key;
}

void TPaintCache::TakenPastScratch(HDC image, HDC mask) {
  Changes.Reset(image, mask);
  // The default path, kNone, makes Holds refuse, so the next paint composes afresh.
  key_ = TPaintKey{};
}

void TPaintCache::Copied(TCanvasStamp stamp) {
  stamp.surfaceState = gdi::GetBitmapState(stamp.surface);
  stamp_ = stamp;
}

TAxisRange StretchedRange(std::int64_t lo, std::int64_t hi, std::int64_t source,
                          std::int64_t destination) {
  lo = std::max<std::int64_t>(lo, 0);
  hi = std::min(hi, source);
  if (lo >= hi || source <= 0 || destination <= 0) return {};
  // Destination pixel i takes source pixels from floor(i * s / d) up to
  // below floor((i + 1) * s / d), or that first one alone, or those its
  // area [i * s / d, (i + 1) * s / d) meets; one that takes q therefore has
  // q * d / s - 1 < i < (q + 1) * d / s, so floor(lo * d / s) <= i <
  // ceil(hi * d / s). No more: each pixel more is a stretch of its whole
  // area again.
  const std::int64_t first = lo * destination / source;
  const std::int64_t last = (hi * destination + source - 1) / source;
  return {first, std::min(last, destination)};
}
