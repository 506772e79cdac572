// A GIF control on a headless form for the reader tests, with a leak check:
// the gdi objects and the live memory must be back where they were once the
// control and its application are gone.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "gif/gif_image.h"
#include "platform/gdi/gdi.h"
#include "tests/support/corpus.h"
#include "tests/support/gif_bytes.h"
#include "tests/support/headless_app.h"

namespace reader_test {

using testing_support::Bytes;
using testing_support::CodeStream;
using testing_support::CorpusFile;
using testing_support::CorpusFiles;
using testing_support::GifBytes;
using testing_support::ImageData;
using testing_support::LiteralData;
using testing_support::ReadFile;
using testing_support::SubBlocks;
using testing_support::TestColor;

// A bitmap's pixels through GetDIBits, 0x00RRGGBB, rows top first; empty
// when the bitmap has no handle.
std::vector<std::uint32_t> BitmapPixels(const vcl::TBitmap& bitmap);

// The frame's picture as indices of TestColor; black reads as -1 (a
// transparent pixel or an index beyond the colour table), any other colour
// as -2.
std::vector<int> FrameIndices(const TFrame& frame);
// 1 where the frame's mask is white, 0 where black; empty without a mask.
std::vector<int> MaskValues(const TFrame& frame);

// Indices as they read back from a picture in TestColor with a table of
// `entries` colours: those at or beyond it are black.
std::vector<int> Visible(const std::vector<int>& indices, int entries = 256);

class ReaderTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The bytes through the control's memory stream and ParseStream.
  bool Parse(const Bytes& bytes);
  // The bytes as a file through LoadFromFile.
  bool LoadFile(const Bytes& bytes);
  // A fresh path in the test's own temporary folder.
  std::filesystem::path TempPath(const std::string& name);
  void Pump();

  TFrame& Frame(int k) { return *gif->Frame(k); }
  // A second control on the form, for cases that compare two loads.
  TGIFImage* NewControl(int width = 103, int height = 70);

  std::optional<testing_support::HeadlessApp> app;
  vcl::TForm* form = nullptr;
  TGIFImage* gif = nullptr;

 private:
  gdi::ObjectCounts objectsBefore_;
  std::size_t memoryBefore_ = 0;
  std::filesystem::path tempDir_;
};

}  // namespace reader_test
