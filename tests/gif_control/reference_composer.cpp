/*
 * Decodes a GIF with giflib and composes its frames in plain memory, giving a picture of 0xRRGGBB
 * or kClear pixels to compare against. The constructor copies what it needs from each frame, up to
 * maxFrames, and closes the file. Draw and Dispose then change one shared picture, so the caller
 * steps through the animation by disposing of a frame before drawing the next.
 */
#include "tests/gif_control/reference_composer.h"

#include <gif_lib.h>

#include <algorithm>
#include <memory>

namespace gif_test {

namespace {
// unique_ptr skips its deleter for a null pointer, so a failed open never reaches DGifCloseFile.
struct CloseGif {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

// The result has 256 entries whatever the table's size, so any index byte can be looked up without
// a range check.
std::vector<std::uint32_t> Colours(const ColorMapObject* map) {
  std::vector<std::uint32_t> colours(256, 0);  // beyond the table: black
  if (map == nullptr) return colours;
  for (int i = 0; i < map->ColorCount && i < 256; ++i) {
    const GifColorType& c = map->Colors[i];
    colours[i] = (std::uint32_t{c.Red} << 16) | (std::uint32_t{c.Green} << 8) | c.Blue;
  }
  return colours;
}
}  // namespace

ReferenceComposer::ReferenceComposer(const std::string& path, int maxFrames) {
  int error = 0;
  std::unique_ptr<GifFileType, CloseGif> gif(DGifOpenFileName(path.c_str(), &error));
  if (!gif || DGifSlurp(gif.get()) != GIF_OK) return;
  int width = gif->SWidth;
  int height = gif->SHeight;
  bool transparency = false;
  const int count = std::min(gif->ImageCount, maxFrames);
  for (int i = 0; i < count; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    const GifImageDesc& d = image.ImageDesc;
    Frame f{d.Left, d.Top, d.Width, d.Height, 0, -1, {}, {}, {}};
    // The last control extension before the image applies.
    for (int e = 0; e < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& block = image.ExtensionBlocks[e];
      GraphicsControlBlock gcb;
      if (block.Function == GRAPHICS_EXT_FUNC_CODE &&
          DGifExtensionToGCB(block.ByteCount, block.Bytes, &gcb) == GIF_OK) {
        f.disposal = gcb.DisposalMode;
        f.transparent = gcb.TransparentColor;
      }
    }
    transparency = transparency || f.transparent >= 0;
    f.indices.assign(image.RasterBits,
                     image.RasterBits + static_cast<std::size_t>(d.Width) * d.Height);
    f.colours = Colours(d.ColorMap != nullptr ? d.ColorMap : gif->SColorMap);
    // The control's save bitmaps start zero-filled: a frame disposed before
    // it was ever drawn restores opaque black.
    f.saved = {d.Width, d.Height,
               std::vector<std::uint32_t>(static_cast<std::size_t>(d.Width) * d.Height, 0)};
    // The picture grows to hold frames that reach past the logical screen: a 10 wide screen with a
    // frame at left 8, width 5 becomes 13 wide. Draw and Dispose rely on this, as they do not
    // clip.
    width = std::max(width, d.Left + d.Width);
    height = std::max(height, d.Top + d.Height);
    frames_.push_back(std::move(f));
  }
  // One loaded frame with a transparent colour makes the background clear for the whole animation.
  background_ = transparency ? kClear : 0;
  picture_.width = width;
  picture_.height = height;
  picture_.px.assign(static_cast<std::size_t>(width) * height, background_);
  ok_ = true;
}

void ReferenceComposer::Draw(int frame) {
  // Frames are numbered from 1.
  Frame& f = frames_[frame - 1];
  auto at = [&](int x, int y) -> std::uint32_t& {
    return picture_.px[static_cast<std::size_t>(f.top + y) * picture_.width + f.left + x];
  };
  // The area must be saved before the pixels below overwrite it, since Dispose puts it back.
  if (f.disposal == 3) {
    f.saved = {f.width, f.height, {}};
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x) f.saved.px.push_back(at(x, y));
  }
  for (int y = 0; y < f.height; ++y) {
    for (int x = 0; x < f.width; ++x) {
      const unsigned char index = f.indices[static_cast<std::size_t>(y) * f.width + x];
      if (index != f.transparent) at(x, y) = f.colours[index];
    }
  }
}

void ReferenceComposer::Dispose(int frame) {
  Frame& f = frames_[frame - 1];
  auto at = [&](int x, int y) -> std::uint32_t& {
    return picture_.px[static_cast<std::size_t>(f.top + y) * picture_.width + f.left + x];
  };
  // Mode 3 is tested first, so the next branch takes 2 and 4 to 7; 0 and 1 leave the frame in
  // place.
  if (f.disposal == 3) {
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x) at(x, y) = f.saved.at(x, y);
  } else if (f.disposal >= 2) {
    // Back to the background: transparent, or black without any transparency.
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x) at(x, y) = background_;
  }
}

}  // namespace gif_test
