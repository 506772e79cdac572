// TMemoryStream and FileExists: reading, writing, sizing, loading files and
// refusing whatever is not a regular file that can be read.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gdi/memory_budget.h"
#include "platform/vcl/streams.h"
#include "platform/vcl/sysutils.h"
#include "tests/vcl/vcl_fixture.h"

namespace vcl_tests {
namespace {

namespace fs = std::filesystem;

// Exercises a growable in-memory stream and a file check against exact bytes, positions and live
// memory figures. Contents copies the buffer from its start whatever the position is, so a test
// can compare the bytes without moving the stream. The file tests work on a scratch directory that
// is built before each test and removed after it, with an ordinary, an empty, an unreadable and a
// linked file, a folder and a pipe. AsNobody gives up root's rights for a scope, because root
// could open the unreadable file and the refusal would never be seen.
std::vector<std::uint8_t> Contents(const vcl::TMemoryStream& s) {
  return {s.Memory(), s.Memory() + s.Size()};
}

// A scratch directory holding one of each kind of path the tests need.
class Files : public VclTest {
 protected:
  void SetUp() override {
    VclTest::SetUp();
    // This must be a writable array, since mkdtemp replaces the X characters in place.
    char name[] = "/tmp/vcl-files-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    // mkdtemp creates the directory for its owner alone. The mode is widened next, so that the
    // user AsNobody switches to can still reach the entries and is stopped by the file's own mode.
    dir_ = name;
    ::chmod(dir_.c_str(), 0755);
    std::ofstream(Path("picture.gif"), std::ios::binary) << "GIF89a\x01\x02";
    std::ofstream(Path("empty.gif"), std::ios::binary);
    // The bytes are written first and the mode is cleared afterwards, as the file could not be
    // opened for writing by an ordinary user once its mode is 0.
    std::ofstream(Path("locked.gif"), std::ios::binary) << "secret";
    ::chmod(Path("locked.gif").c_str(), 0);
    fs::create_directory(Path("folder.gif"));
    ASSERT_EQ(::mkfifo(Path("pipe.gif").c_str(), 0644), 0);
    fs::create_symlink(Path("picture.gif"), Path("link.gif"));
  }
  void TearDown() override {
    fs::remove_all(dir_);
    VclTest::TearDown();
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

// Runs a block without the rights that let root read any file.
class AsNobody {
 public:
  // Only the effective user id changes. The saved id stays root, which is what allows the
  // destructor to switch back. Under an ordinary user both ends do nothing.
  AsNobody() : root_(::geteuid() == 0) {
    if (root_) {
      EXPECT_EQ(::seteuid(65534), 0);
    }
  }
  ~AsNobody() {
    if (root_) {
      EXPECT_EQ(::seteuid(0), 0);
    }
  }

 private:
  bool root_;
};

using MemoryStream = VclTest;

TEST_F(MemoryStream, WriteReadAndPosition) {
  vcl::TMemoryStream stream;
  const std::uint8_t bytes[] = {1, 2, 3, 4, 5};
  EXPECT_EQ(stream.Write(bytes, 5), 5u);
  EXPECT_EQ(stream.Size(), 5u);
  EXPECT_EQ(stream.Position(), 5u);
  stream.SetPosition(3);
  EXPECT_EQ(stream.Write(bytes, 4), 4u);  // overwrites 4, 5 and grows by two
  EXPECT_EQ(Contents(stream), (std::vector<std::uint8_t>{1, 2, 3, 1, 2, 3, 4}));

  stream.SetPosition(5);
  std::uint8_t out[8] = {};
  // Eight bytes are asked for at position 5 of 7, so the read is cut to 7 - 5 = 2 and reports
  // that. The next read, at the end, gives 0 and is no error.
  EXPECT_EQ(stream.Read(out, 8), 2u);  // only what is left
  EXPECT_EQ(out[0], 3);
  EXPECT_EQ(out[1], 4);
  EXPECT_EQ(stream.Position(), 7u);
  EXPECT_EQ(stream.Read(out, 1), 0u);

  // Writing past the end fills the gap with zeros.
  stream.SetPosition(9);
  stream.Write(bytes, 1);
  EXPECT_EQ(Contents(stream), (std::vector<std::uint8_t>{1, 2, 3, 1, 2, 3, 4, 0, 0, 1}));
  // A position beyond the end is allowed and changes nothing by itself: reading there gives 0, and
  // a write of no bytes leaves the size at 10 without filling the gap.
  stream.SetPosition(20);
  EXPECT_EQ(stream.Read(out, 1), 0u);
  EXPECT_EQ(stream.Write(bytes, 0), 0u);
  EXPECT_EQ(stream.Size(), 10u);
}

TEST_F(MemoryStream, SetSizeAndClear) {
  const std::size_t memoryBefore = gdi::LiveMemory();
  vcl::TMemoryStream stream;
  const std::uint8_t bytes[] = {9, 9, 9, 9};
  stream.Write(bytes, 4);
  stream.SetSize(2);
  // The position was 4 after the write and may not stay beyond the new size of 2. Growing again
  // does not move it.
  EXPECT_EQ(stream.Position(), 2u);  // pulled back to the end
  stream.SetSize(5);                 // the bytes cut off come back as zeros
  EXPECT_EQ(Contents(stream), (std::vector<std::uint8_t>{9, 9, 0, 0, 0}));
  EXPECT_EQ(stream.Position(), 2u);
  EXPECT_GT(gdi::LiveMemory(), memoryBefore);

  stream.Clear();
  EXPECT_EQ(stream.Size(), 0u);
  EXPECT_EQ(stream.Position(), 0u);
  EXPECT_EQ(gdi::LiveMemory(), memoryBefore);
}

TEST_F(MemoryStream, GrowingPastTheMemoryBoundRaisesAndKeepsTheContents) {
  vcl::TMemoryStream stream;
  const std::uint8_t bytes[] = {7, 8};
  stream.Write(bytes, 2);
  // The limit is set 100 bytes above what is in use now, so a request for 1000 must fail. The old
  // limit is kept and put back below, because it applies beyond this stream.
  const std::size_t previous = gdi::SetMemoryLimitForTesting(gdi::LiveMemory() + 100);
  EXPECT_THROW(stream.SetSize(1000), vcl::EOutOfMemory);
  std::vector<std::uint8_t> big(1000, 1);
  // The write fails as a whole: no part of the 1000 bytes is stored and the position does not
  // move.
  EXPECT_THROW(stream.Write(big.data(), big.size()), vcl::EOutOfMemory);
  gdi::SetMemoryLimitForTesting(previous);
  EXPECT_EQ(Contents(stream), (std::vector<std::uint8_t>{7, 8}));
  EXPECT_EQ(stream.Position(), 2u);
}

TEST_F(Files, LoadFromFileReplacesTheContentsAndRewinds) {
  vcl::TMemoryStream stream;
  // Nine bytes go in before a file of eight is loaded, so a leftover from the old contents would
  // show in the comparison.
  stream.Write("old bytes", 9);
  stream.LoadFromFile(Path("picture.gif"));
  EXPECT_EQ(Contents(stream), (std::vector<std::uint8_t>{'G', 'I', 'F', '8', '9', 'a', 1, 2}));
  EXPECT_EQ(stream.Position(), 0u);
  stream.LoadFromFile(Path("empty.gif"));
  EXPECT_EQ(stream.Size(), 0u);
}

TEST_F(Files, LoadFromFileOfWhatCannotBeOpenedRaisesAndKeepsTheContents) {
  for (const char* name : {"missing.gif", "locked.gif", "folder.gif", "pipe.gif", ""}) {
    SCOPED_TRACE(name);
    const std::string path = *name ? Path(name) : "";
    vcl::TMemoryStream stream;
    stream.Write("keep", 4);
    // Declared inside the loop body, so the rights return at the end of each pass and are back
    // before TearDown removes the directory.
    AsNobody nobody;
    try {
      stream.LoadFromFile(path);  // a FIFO without a writer must not block
      ADD_FAILURE() << "no exception";
    } catch (const vcl::EFOpenError& error) {
      EXPECT_EQ(error.Message(), "Cannot open file " + path + ".");
    }
    // Checked after the failed open: the stream may drop its old bytes only once the file is known
    // to be readable.
    EXPECT_EQ(Contents(stream), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
  }
}

TEST_F(Files, FileExistsOnlyForRegularFiles) {
  struct Case {
    std::string path;
    bool exists;
  };
  // The unreadable file counts as existing, since its mode limits opening and not looking it up. A
  // link is judged by what it points to, here a regular file.
  const Case cases[] = {
      {Path("picture.gif"), true}, {Path("empty.gif"), true},    {Path("locked.gif"), true},
      {Path("link.gif"), true},    {Path("missing.gif"), false}, {Path("folder.gif"), false},
      {Path("pipe.gif"), false},   {"/dev/null", false},         {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(vcl::FileExists(c.path), c.exists) << c.path;
}

}  // namespace
}  // namespace vcl_tests
