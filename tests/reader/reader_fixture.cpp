/*
 * Gives each reader test a GIF control on a headless form, feeds it bytes from memory or through a
 * temporary file, and turns pictures and masks into plain vectors to compare. SetUp takes the gdi
 * object and memory counts before it creates anything, and TearDown compares them once the
 * application is gone. The temporary folder is made on the first request for a path and removed at
 * the end.
 */
#include "tests/reader/reader_fixture.h"

#include <unistd.h>

#include <fstream>

#include "platform/gdi/memory_budget.h"
#include "platform/vcl/application.h"

namespace reader_test {

std::vector<std::uint32_t> BitmapPixels(const vcl::TBitmap& bitmap) {
  return testing_support::ReadPixels(bitmap.Handle());
}

std::vector<int> FrameIndices(const TFrame& frame) {
  std::vector<int> out;
  for (std::uint32_t p : BitmapPixels(*frame.FBitmap)) {
    // The red byte is the candidate index, and only an exact match with its TestColor counts.
    // Black is tested first, so it reads as -1 whatever TestColor(0) is.
    const int i = static_cast<int>(p >> 16);
    out.push_back(p == 0 ? -1 : p == TestColor(i) ? i : -2);
  }
  return out;
}

std::vector<int> MaskValues(const TFrame& frame) {
  std::vector<int> out;
  if (!frame.FMask) return out;
  for (std::uint32_t p : BitmapPixels(*frame.FMask))
    out.push_back(p == 0xFFFFFF ? 1 : p == 0 ? 0 : -2);
  return out;
}

std::vector<int> Visible(const std::vector<int>& indices, int entries) {
  std::vector<int> out;
  for (int i : indices) out.push_back(i >= 0 && i < entries ? i : -1);
  return out;
}

void ReaderTest::SetUp() {
  objectsBefore_ = gdi::LiveObjects();
  memoryBefore_ = gdi::LiveMemory();
  app.emplace();
  form = app->NewForm(104, 71, vcl::clBlack);
  gif = NewControl();
}

void ReaderTest::TearDown() {
  // The application goes first: the counts below match only once the control's bitmaps and buffers
  // are released.
  app.reset();
  form = nullptr;
  gif = nullptr;
  EXPECT_EQ(gdi::LiveObjects(), objectsBefore_) << "gdi objects left behind";
  EXPECT_EQ(gdi::LiveMemory(), memoryBefore_) << "live memory left behind";
  if (!tempDir_.empty()) std::filesystem::remove_all(tempDir_);
}

TGIFImage* ReaderTest::NewControl(int width, int height) {
  auto* control = vcl::Create<TGIFImage>(form);
  control->SetParent(form);
  control->SetBounds(0, 0, width, height);
  return control;
}

bool ReaderTest::Parse(const Bytes& bytes) {
  gif->FStream->Clear();
  gif->FStream->Write(bytes.data(), bytes.size());
  return gif->ParseStream();
}

std::filesystem::path ReaderTest::TempPath(const std::string& name) {
  if (tempDir_.empty()) {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string leaf = std::string("vantorel-reader-") + info->test_suite_name() + "-" +
                       info->name() + "-" + std::to_string(::getpid());
    // A parameterised suite has a slash in its name, as in Reader/Signature, which would split the
    // leaf into nested folders.
    for (char& c : leaf)
      if (c == '/') c = '_';
    tempDir_ = std::filesystem::temp_directory_path() / leaf;
    std::filesystem::create_directories(tempDir_);
  }
  return tempDir_ / name;
}

bool ReaderTest::LoadFile(const Bytes& bytes) {
  const auto path = TempPath("file.gif");
  {
    // The inner scope closes the file, so its bytes are written out before LoadFromFile opens it.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  return gif->LoadFromFile(path.string());
}

void ReaderTest::Pump() {
  vcl::Application->ProcessMessages();
  vcl::Application->ProcessMessages();
}

}  // namespace reader_test
