// Writing a list of bitmaps as a GIF89a stream into FStream.
#include "gif/gif_image.h"

bool TGIFImage::EncodeGIF(TGIFEncodeInfo& /*info*/) {
  // Not written yet: reports nothing to encode.
  FStatus = gsNothing;
  FStream->Clear();
  return false;
}
