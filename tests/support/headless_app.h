// Test fixture support: an application over the headless backend, a form
// to put controls on, and pixel reading from its surface.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/backend/headless/headless_backend.h"
#include "platform/gdi/gdi.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"

namespace testing_support {

class HeadlessApp {
 public:
  explicit HeadlessApp(int screenWidth = 1024, int screenHeight = 768);
  ~HeadlessApp();
  headless::THeadlessBackend& backend() { return *backend_; }
  // A shown form of the given client size, owned by the application.
  vcl::TForm* NewForm(int width, int height, vcl::TColor color = vcl::clBlack);

 private:
  headless::THeadlessBackend* backend_;
  std::unique_ptr<vcl::TApplicationScope> scope_;
};

// Pixel 0x00RRGGBB of a 32-bit bitmap, or of 1-bit (0 or 0xFFFFFF).
std::uint32_t PixelAt(HBITMAP bitmap, int x, int y);
std::uint32_t SurfacePixel(const vcl::TCustomForm& form, int x, int y);
// Every pixel, 0x00RRGGBB, top row first, read through GetDIBits (a bitmap
// that keeps indices keeps them); empty for no bitmap or a failed read.
std::vector<std::uint32_t> ReadPixels(HBITMAP bitmap);

}  // namespace testing_support
