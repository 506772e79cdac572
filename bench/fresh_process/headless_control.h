// A GIF control on a headless 104 x 71 form, the way gifframes loads: what
// the fresh-process children load into.
#pragma once

#include "gif/gif_image.h"
#include "platform/vcl/application.h"

namespace fresh_process {

class HeadlessControl {
 public:
  HeadlessControl();
  TGIFImage& Gif() { return *gif_; }

 private:
  vcl::TApplicationScope scope_;
  TGIFImage* gif_ = nullptr;
};

}  // namespace fresh_process
