// One off-screen buffer of the control: a memory context with a bitmap of
// the control's own selected into it.
#pragma once

#include "platform/gdi/gdi.h"

class TOffscreenBuffer {
 public:
  enum class TKind { kCompatible, kMonochrome };

  TOffscreenBuffer() = default;
  ~TOffscreenBuffer() { Release(); }
  TOffscreenBuffer(const TOffscreenBuffer&) = delete;
  TOffscreenBuffer& operator=(const TOffscreenBuffer&) = delete;

  // Replaces what it holds with a context compatible with `reference` and a
  // new width x height bitmap selected into it, compatible with `reference`
  // or of one bit a pixel. False, holding nothing, when either cannot be
  // made (the memory bound refuses the bitmap, say).
  bool Make(HDC reference, int width, int height, TKind kind);
  // Selects the previous bitmap back, deletes the own one, deletes the
  // context; nothing when it holds none.
  void Release();

  HDC DC() const { return dc_; }
  operator HDC() const { return dc_; }
  explicit operator bool() const { return dc_ != 0; }
  friend bool operator==(const TOffscreenBuffer& a, HDC b) { return a.dc_ == b; }
  // The size it was made with (0 x 0 when it holds nothing).
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  HDC dc_ = 0;
  HBITMAP oldBitmap_ = 0;  // the bitmap the context came with, selected back when it goes
  int width_ = 0;
  int height_ = 0;
};
