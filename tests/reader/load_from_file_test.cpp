// LoadFromFile and the FileName property: what each failure leaves behind.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "platform/vcl/sysutils.h"
#include "tests/reader/reader_fixture.h"
#include "tests/reader/test_values.h"

namespace reader_test {
namespace {

Bytes TwoFrameGif() {
  const std::vector<std::uint8_t> pixels = {1, 2, 3, 4};
  GifBytes g;
  g.Start(2, 2).Frame(0, 0, 2, 2, pixels).Frame(0, 0, 2, 2, pixels);
  return g.Trailer().bytes();
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

class LoadFromFile : public ReaderTest {
 protected:
  // A loaded control, to see what a failure leaves of it.
  void SetUp() override {
    ReaderTest::SetUp();
    loaded = TempPath("loaded.gif");
    WriteFile(loaded, TwoFrameGif());
    ASSERT_TRUE(gif->LoadFromFile(loaded.string()));
    ASSERT_EQ(gif->FFrameCount, 2);
  }
  void ExpectUnchanged() {
    EXPECT_EQ(gif->FFileName, loaded.string());
    EXPECT_EQ(gif->FFrameCount, 2);
    EXPECT_FALSE(gif->FEmpty);
    EXPECT_NE(gif->FImageDC, 0);
  }
  void ExpectCleared(int status) {
    EXPECT_EQ(gif->FStatus, status);
    EXPECT_EQ(gif->FFileName, "");
    EXPECT_EQ(gif->FFrameCount, 0);
    EXPECT_TRUE(gif->FEmpty);
    EXPECT_EQ(gif->FImageDC, 0);
    EXPECT_EQ(gif->FMaskDC, 0);
    EXPECT_EQ(gif->FStream->Size(), 0u);
    EXPECT_FALSE(gif->ControlStyle().Contains(vcl::csOpaque));
  }
  std::filesystem::path loaded;
};

TEST_F(LoadFromFile, LoadsAndKeepsTheName) {
  EXPECT_EQ(gif->FStatus, 0);
  EXPECT_EQ(gif->FFileName, loaded.string());
  EXPECT_EQ(gif->FStream->Size(), 0u);
  EXPECT_EQ(gif->FileName(), loaded.string());
}

TEST_F(LoadFromFile, FileNamePropertyLoads) {
  const auto other = TempPath("other.gif");
  GifBytes g;
  g.Start(3, 1).Frame(0, 0, 3, 1, Ramp(3));
  WriteFile(other, g.Trailer().bytes());
  gif->SetFileName(other.string());
  EXPECT_EQ(gif->FileName(), other.string());
  EXPECT_EQ(gif->FFrameCount, 1);
  EXPECT_EQ(gif->FImageWidth, 3);

  // The name it already has changes nothing, even with the file rewritten;
  // a load reads it again.
  WriteFile(other, TwoFrameGif());
  gif->SetFileName(other.string());
  EXPECT_EQ(gif->FFrameCount, 1);
  EXPECT_TRUE(gif->LoadFromFile(other.string()));
  EXPECT_EQ(gif->FFrameCount, 2);
}

// Only regular files exist for the load: a FIFO would block the read for
// ever, a directory or a device cannot be a picture.
class NotAFile : public LoadFromFile, public testing::WithParamInterface<const char*> {};

TEST_P(NotAFile, FailsWithStatusSixLeavingTheControlAlone) {
  std::filesystem::path path = GetParam();
  if (path == "fifo") {
    path = TempPath("fifo");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  } else if (path == "directory") {
    path = TempPath("directory");
    std::filesystem::create_directory(path);
  }
  EXPECT_FALSE(vcl::FileExists(path.string()));
  EXPECT_FALSE(gif->LoadFromFile(path.string()));
  EXPECT_EQ(gif->FStatus, 6);
  ExpectUnchanged();
}

INSTANTIATE_TEST_SUITE_P(Reader, NotAFile,
                         testing::Values("missing.gif", "fifo", "directory", "/dev/null"));

// The file exists but cannot be opened: the stream's error leaves the load,
// the name is already the new one, the frames are still the old ones. Run
// in a child without the rights to read it (root reads any file).
TEST_F(LoadFromFile, UnreadableFilePassesTheOpenError) {
  const auto locked = TempPath("locked.gif");
  WriteFile(locked, TwoFrameGif());
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(10);
    int code = 0;
    try {
      gif->LoadFromFile(locked.string());
      code = 1;
    } catch (const vcl::EFOpenError& e) {
      if (std::string(e.what()) != "Cannot open file " + locked.string() + ".")
        code = 2;
      else if (gif->FFileName != locked.string())
        code = 3;
      else if (gif->FFrameCount != 2 || gif->FEmpty || gif->FImageDC == 0)
        code = 4;
    } catch (...) {
      code = 5;
    }
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(LoadFromFile, EmptyFileClearsWithStatusOne) {
  EXPECT_FALSE(LoadFile({}));
  ExpectCleared(1);
}

TEST_F(LoadFromFile, NotAGifClearsWithStatusTwo) {
  EXPECT_FALSE(LoadFile(Bytes{'G', 'I', 'G', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B}));
  ExpectCleared(2);
}

// Whatever raises inside the parse, the load catches it and clears.
TEST_F(LoadFromFile, ExceptionDuringTheParseClearsWithStatusTwo) {
  gif->SetOnChanging([](vcl::TObject*) { throw std::runtime_error("from a handler"); });
  EXPECT_FALSE(gif->LoadFromFile(loaded.string()));
  ExpectCleared(2);
}

TEST_F(LoadFromFile, OutOfMemoryDuringTheParseClearsWithStatusTwo) {
  GifBytes g;
  g.Header().Screen(200, 200).Frame(0, 0, 1, 1, Ramp(1));
  const Bytes bytes = g.Trailer().bytes();
  MemoryLimit limit(gdi::LiveMemory() + bytes.size() + 1000);
  EXPECT_FALSE(LoadFile(bytes));
  ExpectCleared(2);
}

}  // namespace
}  // namespace reader_test
