/*
 * Decodes a GIF with giflib, draws each image into a bitmap of its own and builds the frame
 * records that EncodeGIF takes. Bitmaps owns the pixels while Frames holds raw pointers to them.
 * Info hands out pointers into Frames in turn, so the TBenchFile must outlive the info made from
 * it, and Frames must not be resized meanwhile.
 */
#include "bench/encode_gif/bench_frames.h"

#include <gif_lib.h>

namespace encode_gif_bench {

TGIFEncodeInfo TBenchFile::Info(bool onePalette) const {
  TGIFEncodeInfo info;
  info.FrameCount = static_cast<std::int32_t>(std::min<std::size_t>(Frames.size(), 256));
  for (int k = 0; k < info.FrameCount; ++k)
    info.Frames[static_cast<std::size_t>(k)] = const_cast<TGIFEncodeFrame*>(&Frames[k]);
  info.OnePalette = onePalette;
  return info;
}

std::optional<TBenchFile> LoadBenchFile(const std::string& path, const std::string& name) {
  int err = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &err);
  if (!gif) return std::nullopt;
  std::optional<TBenchFile> out;
  if (DGifSlurp(gif) == GIF_OK) {
    out.emplace();
    out->Name = name;
    // The writer takes at most 256 frames.
    const int count = std::min(gif->ImageCount, 256);
    out->Frames.resize(static_cast<std::size_t>(count));
    for (int k = 0; k < count && out; ++k) {
      const SavedImage& image = gif->SavedImages[k];
      const GifImageDesc& d = image.ImageDesc;
      const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
      if (!map || d.Width <= 0 || d.Height <= 0) {
        // Dropping the result instead of returning lets control reach DGifCloseFile below.
        out.reset();
        break;
      }
      auto bitmap = std::make_unique<vcl::TBitmap>();
      bitmap->SetSize(d.Width, d.Height);
      const gdi::BitmapView v = gdi::ViewBitmap(bitmap->Handle());
      // Packs a colour as 0x00RRGGBB: red 0x12, green 0x34, blue 0x56 give 0x123456. An index
      // beyond the table becomes black.
      auto rgb = [&](int index) -> std::uint32_t {
        if (index >= map->ColorCount) return 0;
        const GifColorType c = map->Colors[index];
        return std::uint32_t{c.Red} << 16 | std::uint32_t{c.Green} << 8 | c.Blue;
      };
      for (int y = 0; y < d.Height; ++y) {
        auto* row =
            reinterpret_cast<std::uint32_t*>(v.bits + v.stride * static_cast<std::size_t>(y));
        const GifByteType* src = image.RasterBits + static_cast<std::size_t>(y) * d.Width;
        for (int x = 0; x < d.Width; ++x) row[x] = rgb(src[x]);
      }
      TGIFEncodeFrame& f = out->Frames[static_cast<std::size_t>(k)];
      // Moving the unique_ptr into Bitmaps below does not move the bitmap itself, so this pointer
      // stays valid.
      f.Bitmap = bitmap.get();
      f.Left = d.Left;
      f.Top = d.Top;
      f.Interlaced = d.Interlace;
      GraphicsControlBlock gcb;
      if (DGifSavedExtensionToGCB(gif, k, &gcb) == GIF_OK) {
        // GIF counts delays in hundredths of a second, so a stored 7 becomes 70 ms.
        f.Delay = gcb.DelayTime * 10;
        f.Disposal = static_cast<std::uint8_t>(gcb.DisposalMode & 3);
        if (gcb.TransparentColor != NO_TRANSPARENT_COLOR) {
          const std::uint32_t c = rgb(gcb.TransparentColor);
          f.Transparent = true;
          // Swaps red and blue to get 0x00BBGGRR: 0x123456 becomes 0x563412.
          f.TransparentColor = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
        }
      }
      out->Pixels += double(d.Width) * d.Height;
      out->Bitmaps.push_back(std::move(bitmap));
    }
  }
  DGifCloseFile(gif, &err);
  return out;
}

}  // namespace encode_gif_bench
