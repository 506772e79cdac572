/*
 * Puts an application over a headless backend and reads back what it draws. The constructor hands
 * the backend to the application scope but keeps a raw pointer for tests, which is valid only
 * while the scope lives. NewForm shows a borderless form and pumps messages before returning it,
 * and the pixel readers then inspect its surface or any other bitmap.
 */
#include "tests/support/headless_app.h"

namespace testing_support {

HeadlessApp::HeadlessApp(int screenWidth, int screenHeight) {
  // The raw pointer has to be taken before the move, which leaves the local pointer null.
  auto backend = std::make_unique<headless::THeadlessBackend>(screenWidth, screenHeight);
  backend_ = backend.get();
  scope_ = std::make_unique<vcl::TApplicationScope>(std::move(backend));
}

HeadlessApp::~HeadlessApp() {
  scope_.reset();
}

vcl::TForm* HeadlessApp::NewForm(int width, int height, vcl::TColor color) {
  auto* form = vcl::Create<vcl::TForm>(vcl::Application);
  form->SetBorderStyle(vcl::TFormBorderStyle::bsNone);
  form->SetColor(color);
  form->SetBounds(0, 0, width, height);
  form->Show();
  vcl::Application->ProcessMessages();
  return form;
}

std::uint32_t PixelAt(HBITMAP bitmap, int x, int y) {
  gdi::BitmapView v = gdi::ViewBitmap(bitmap);
  if (v.bits == nullptr || x < 0 || y < 0 || x >= v.width || y >= v.height) return 0xDEADBEEF;
  const std::uint8_t* row = v.bits + v.stride * static_cast<std::size_t>(y);
  if (v.bitsPerPixel == 32) return reinterpret_cast<const std::uint32_t*>(row)[x];
  // The leftmost pixel is the top bit: x = 10 tests 0x80 >> 2 = 0x20 in byte 1.
  return (row[x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFFu : 0u;
}

std::vector<std::uint32_t> ReadPixels(HBITMAP bitmap) {
  const gdi::BitmapState state = gdi::GetBitmapState(bitmap);
  const int w = state.width;
  const int h = state.height;
  if (w <= 0 || h <= 0) return {};
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  // A negative height asks for top-down rows, so the first pixel is the top left one.
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  HDC screen = GetDC(0);
  const int lines =
      GetDIBits(screen, bitmap, 0, static_cast<UINT>(h), pixels.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(0, screen);
  if (lines != h) return {};
  // BI_RGB leaves the fourth byte without meaning, so it is cleared for comparisons.
  for (auto& p : pixels) p &= 0xFFFFFF;
  return pixels;
}

std::uint32_t SurfacePixel(const vcl::TCustomForm& form, int x, int y) {
  return PixelAt(form.Surface(), x, y);
}

}  // namespace testing_support
