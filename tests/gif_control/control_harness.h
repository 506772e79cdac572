// A GIF control on a headless form, and readers for its composite and the
// form's surface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gif/gif_image.h"
#include "tests/gif_control/gif_builder.h"
#include "tests/support/headless_app.h"

namespace gif_test {

// Pixels 0x00RRGGBB, rows top first. In a composite view kClear marks a
// transparent pixel (mask white, image black) and kBroken a mask-white pixel
// whose image is not black.
inline constexpr std::uint32_t kClear = 0xFF000000;
inline constexpr std::uint32_t kBroken = 0xEE000000;

struct Raster {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> px;
  std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * width + x]; }
  friend bool operator==(const Raster&, const Raster&) = default;
};

// Rows of text, one character per pixel, through a legend; '.' is kClear.
Raster FromText(const std::vector<std::string>& rows,
                const std::vector<std::pair<char, std::uint32_t>>& legend);

Raster ReadBitmap(HBITMAP bitmap);
// The composite: the image buffer, with the mask buffer folded in.
Raster Composite(const TGIFImage& gif);
// A rectangle of the form's surface.
Raster Surface(const vcl::TCustomForm& form, int left, int top, int width, int height);

// "" when equal; else the sizes or the first differing pixels.
std::string Diff(const Raster& got, const Raster& want);

class Harness {
 public:
  // A form of the given client size and colour with a control at (left,
  // top) of the given size on it.
  explicit Harness(int formWidth = 104, int formHeight = 71, vcl::TColor color = vcl::clBlack,
                   int controlWidth = 103, int controlHeight = 70, int left = 0, int top = 0);

  // Parses the bytes as a load does (status and result as ParseStream's).
  bool Load(const std::vector<std::uint8_t>& bytes);
  bool Load(const GifRecipe& recipe) { return Load(BuildGif(recipe)); }
  // Runs every pending message and paint without moving the clock.
  void Pump();
  std::uint64_t Now() { return app.backend().NowMs(); }
  void Advance(std::uint64_t ms) { app.backend().AdvanceTime(ms); }
  Raster ControlPixels() const;

  testing_support::HeadlessApp app;
  vcl::TForm* form = nullptr;
  TGIFImage* gif = nullptr;
};

}  // namespace gif_test
