// A written stream loads back through the control to the same picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

#include "gif/gif_image.h"
#include "tests/support/headless_app.h"

namespace {

// One control does both halves: it encodes a bitmap, then loads the saved bytes and must show the
// same pixels.
TEST(WriterSmoke, OneFrameRoundTrip) {
  testing_support::HeadlessApp app;
  vcl::TForm* form = app.NewForm(50, 50);
  auto* gif = vcl::Create<TGIFImage>(form);
  gif->SetParent(form);

  vcl::TBitmap bitmap;
  bitmap.SetSize(7, 5);
  // A few colours drawn straight into the bitmap's pixels.
  gdi::BitmapView v = gdi::ViewBitmap(bitmap.Handle());
  // Red steps by 40 per column and blue by 50 per row, at most 240 and 200, so neither overflows
  // its byte. That makes 35 distinct colours, few enough for one table, and a swapped or shifted
  // pixel shows up.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x)
      reinterpret_cast<std::uint32_t*>(v.bits + v.stride * y)[x] = (x * 40) << 16 | (y * 50);
  TGIFEncodeFrame frame;
  frame.Bitmap = &bitmap;
  frame.Delay = 120;
  TGIFEncodeInfo info;
  info.FrameCount = 1;
  // The info holds only a pointer, so the frame and its bitmap have to outlive the EncodeGIF call.
  info.Frames[0] = &frame;
  ASSERT_TRUE(gif->EncodeGIF(info));
  EXPECT_EQ(gif->FStatus, 0);

  const std::string path =
      ::testing::TempDir() + "/round_trip_smoke-" + std::to_string(::getpid()) + ".gif";
  {
    // The file must be closed before LoadFromFile reads it.
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(gif->FStream->Memory()),
               static_cast<std::streamsize>(gif->FStream->Size()));
  }
  ASSERT_TRUE(gif->LoadFromFile(path));
  EXPECT_EQ(gif->FImageWidth, 7);
  EXPECT_EQ(gif->FImageHeight, 5);
  HBITMAP composite = gdi::CurrentBitmap(gif->FImageDC);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x)
      EXPECT_EQ(testing_support::PixelAt(composite, x, y),
                static_cast<std::uint32_t>((x * 40) << 16 | (y * 50)))
          << x << "," << y;
  std::remove(path.c_str());
}

}  // namespace
