// TBitBtn: a push button with a glyph.
#pragma once

#include "platform/vcl/graphics.h"
#include "platform/vcl/stdctrls.h"

namespace vcl {

class TBitBtn : public TButton {
 public:
  explicit TBitBtn(TComponent* owner);
  // The picture beside the caption; its bottom-left pixel's colour is
  // drawn transparent.
  TBitmap* Glyph() { return &glyph_; }
  void GlyphChanged() { Changed(); }

 private:
  TBitmap glyph_;
};

}  // namespace vcl
