/*
 * Reduces expected text, GDI bitmaps and the form's surface to the same Raster form, so Diff can
 * compare any two of them pixel by pixel. A Harness builds the form and control, loads bytes
 * through the control's own stream and pumps messages; its pixels are then read either from the
 * control's buffers or from what was painted on the form.
 */
#include "tests/gif_control/control_harness.h"

#include <cstdio>

namespace gif_test {

Raster FromText(const std::vector<std::string>& rows,
                const std::vector<std::pair<char, std::uint32_t>>& legend) {
  Raster r;
  r.height = static_cast<int>(rows.size());
  r.width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
  for (const std::string& row : rows) {
    for (char c : row) {
      // A character missing from the legend, '.' included, stays kClear; a key listed twice takes
      // its last colour.
      std::uint32_t value = kClear;
      for (const auto& [key, colour] : legend)
        if (key == c) value = colour;
      r.px.push_back(value);
    }
  }
  return r;
}

Raster ReadBitmap(HBITMAP bitmap) {
  const gdi::BitmapView v = gdi::ViewBitmap(bitmap);
  Raster r;
  // No pixel access gives a 0x0 Raster, which Diff then reports as a size mismatch.
  if (v.bits == nullptr) return r;
  r.width = v.width;
  r.height = v.height;
  r.px.reserve(static_cast<std::size_t>(v.width) * v.height);
  for (int y = 0; y < v.height; ++y) {
    const std::uint8_t* row = v.bits + v.stride * static_cast<std::size_t>(y);
    for (int x = 0; x < v.width; ++x) {
      if (v.bitsPerPixel == 32) {
        r.px.push_back(reinterpret_cast<const std::uint32_t*>(row)[x]);
      } else {
        // Other depths are read as 1 bit per pixel, leftmost pixel in the high bit: x = 10 tests
        // 0x20 of byte 1.
        r.px.push_back((row[x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFFu : 0u);
      }
    }
  }
  return r;
}

Raster Composite(const TGIFImage& gif) {
  Raster image = ReadBitmap(gdi::CurrentBitmap(gif.FImageDC));
  if (gif.FMaskDC == 0) return image;
  const Raster mask = ReadBitmap(gdi::CurrentBitmap(gif.FMaskDC));
  if (mask.width != image.width || mask.height != image.height) return {};
  for (std::size_t i = 0; i < image.px.size(); ++i) {
    // The whole 32-bit value is tested, so a nonzero top byte also counts as not black.
    if (mask.px[i] != 0) image.px[i] = image.px[i] == 0 ? kClear : kBroken;
  }
  return image;
}

Raster Surface(const vcl::TCustomForm& form, int left, int top, int width, int height) {
  const Raster all = ReadBitmap(form.Surface());
  Raster r;
  r.width = width;
  r.height = height;
  // Raster::at checks no bounds, so the rectangle must lie inside the surface.
  for (int y = top; y < top + height; ++y)
    for (int x = left; x < left + width; ++x) r.px.push_back(all.at(x, y));
  return r;
}

std::string Diff(const Raster& got, const Raster& want) {
  char line[160];
  if (got.width != want.width || got.height != want.height) {
    std::snprintf(line, sizeof line, "size %dx%d, want %dx%d", got.width, got.height, want.width,
                  want.height);
    return line;
  }
  std::string out;
  int reported = 0;
  for (int y = 0; y < got.height; ++y) {
    for (int x = 0; x < got.width; ++x) {
      if (got.at(x, y) == want.at(x, y)) continue;
      // Six differences are listed; a seventh ends the report with an ellipsis.
      if (++reported > 6) return out + " ...";
      std::snprintf(line, sizeof line, " (%d,%d) %08X want %08X;", x, y, got.at(x, y),
                    want.at(x, y));
      out += line;
    }
  }
  return out;
}

Harness::Harness(int formWidth, int formHeight, vcl::TColor color, int controlWidth,
                 int controlHeight, int left, int top) {
  form = app.NewForm(formWidth, formHeight, color);
  gif = vcl::Create<TGIFImage>(form);
  gif->SetParent(form);
  gif->SetBounds(left, top, controlWidth, controlHeight);
  Pump();
}

bool Harness::Load(const std::vector<std::uint8_t>& bytes) {
  // Clearing first keeps a second load from parsing the earlier file's bytes.
  gif->FStream->Clear();
  gif->FStream->Write(bytes.data(), bytes.size());
  return gif->ParseStream();
}

void Harness::Pump() {
  // A change of opaqueness costs a second paint; two rounds cover it.
  vcl::Application->ProcessMessages();
  vcl::Application->ProcessMessages();
}

Raster Harness::ControlPixels() const {
  return Surface(*form, gif->Left(), gif->Top(), gif->Width(), gif->Height());
}

}  // namespace gif_test
