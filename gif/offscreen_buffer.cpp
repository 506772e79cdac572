/*
 * Makes and frees a memory context and its bitmap as a pair; the fields are set only once both
 * exist.
 */
#include "gif/offscreen_buffer.h"

bool TOffscreenBuffer::Make(HDC reference, int width, int height, TKind kind) {
  Release();
  HDC dc = CreateCompatibleDC(reference);
  if (!dc) return false;
  HBITMAP bitmap = kind == TKind::kMonochrome ? CreateBitmap(width, height, 1, 1, nullptr)
                                              : CreateCompatibleBitmap(reference, width, height);
  if (!bitmap) {
    DeleteDC(dc);
    return false;
  }
  dc_ = dc;
  oldBitmap_ = SelectObject(dc, bitmap);
  width_ = width;
  height_ = height;
  return true;
}

void TOffscreenBuffer::Release() {
  if (dc_ == 0) return;
  // SelectObject hands back the own bitmap, now deselected; GDI does not delete a selected one.
  DeleteObject(SelectObject(dc_, oldBitmap_));
  DeleteDC(dc_);
  dc_ = 0;
  oldBitmap_ = 0;
  width_ = 0;
  height_ = 0;
}
