// An independent composition of a GIF's frames from giflib's decoding, to
// hold the control's composite against.
#pragma once

#include <string>
#include <vector>

#include "tests/gif_control/control_harness.h"

namespace gif_test {

class ReferenceComposer {
 public:
  // Decodes with giflib (DGifSlurp); ok() is false when giflib refuses the
  // file. At most `maxFrames` frames are kept, as the control keeps.
  ReferenceComposer(const std::string& path, int maxFrames);
  bool ok() const { return ok_; }
  int FrameCount() const { return static_cast<int>(frames_.size()); }
  // The composite as Composite() shows the control's: kClear where nothing
  // opaque lies when the file has transparency, else black.
  const Raster& Picture() const { return picture_; }

  void Draw(int frame);     // 1-based
  void Dispose(int frame);  // 1-based

 private:
  struct Frame {
    int left, top, width, height;
    int disposal;
    int transparent;  // -1: none
    std::vector<unsigned char> indices;
    std::vector<std::uint32_t> colours;  // 0xRRGGBB by index
    Raster saved;
  };
  bool ok_ = false;
  std::uint32_t background_ = 0;
  Raster picture_;
  std::vector<Frame> frames_;
};

}  // namespace gif_test
