// The control's status codes, held in FStatus; the writer's codecs set them
// too, so they stand apart from the control.
#pragma once

#include <cstdint>

enum TGIFStatus : std::uint8_t {
  gsOk = 0,          // the last operation finished
  gsNothing = 1,     // nothing to parse; writer entry; no code size for a colour count
  gsParse = 2,       // parse in progress or failed
  gsPalette = 3,     // palette building in progress or failed (over 256 colours)
  gsFrameRange = 4,  // frame number out of range
  gsDIB = 5,         // reading a bitmap's pixels in progress or failed
  gsNoFile = 6,      // the file named for loading does not exist
};
