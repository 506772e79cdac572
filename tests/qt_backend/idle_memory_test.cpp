// What the program gives back once idle: the clean pages of a read-only file
// mapping go (the kernel reclaims those only this process maps), data in
// memory stays, and the windows go on painting.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <QImage>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/backend/qt/idle_memory.h"
#include "shell/program.h"
#include "shell/unit2.h"
#include "tests/qt_backend/qt_fixture.h"

#ifndef MADV_PAGEOUT
#define MADV_PAGEOUT 21
#endif

namespace qt_tests {
namespace {

using vcl::Application;

constexpr std::size_t kPages = 64;

int ResidentPages(void* at, std::size_t bytes) {
  std::vector<unsigned char> in(bytes / 4096);
  if (mincore(at, bytes, in.data()) != 0) return -1;
  int n = 0;
  for (unsigned char c : in) n += c & 1;
  return n;
}

TEST_F(QtBackendTest, IdleReleaseDropsCleanFilePagesAndKeepsDataAndWindows) {
  const std::string path = (std::filesystem::current_path() / "idle_memory_test.bin").string();
  {
    std::ofstream out(path, std::ios::binary);
    const std::string page(4096, 'v');
    for (std::size_t i = 0; i < kPages; ++i) out << page;
  }
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  fsync(fd);  // clean pages: reclaiming them needs no write-back
  struct statfs fs {};
  fstatfs(fd, &fs);
  const std::size_t bytes = kPages * 4096;
  void* mapped = mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  std::filesystem::remove(path);
  ASSERT_NE(mapped, MAP_FAILED);
  volatile const char* bytesIn = static_cast<const char*>(mapped);
  int sum = 0;
  for (std::size_t i = 0; i < bytes; i += 4096) sum += bytesIn[i];
  EXPECT_EQ(sum, int(kPages) * 'v');

  std::vector<std::string> data(1000, std::string(300, 'd'));
  CreateProgram();
  Form2->Show();
  Application->ProcessMessages();
  const QImage before = WidgetOf(Form2)->grab().toImage();

  const bool pageOut = madvise(mapped, 4096, MADV_PAGEOUT) == 0 || errno != EINVAL;
  qtbackend::ReturnIdleMemory();

  // Memory-backed files (tmpfs) keep their pages; so does a kernel without
  // the page-out advice.
  if (pageOut && fs.f_type != 0x01021994) {
    EXPECT_EQ(ResidentPages(mapped, bytes), 0);
  }
  EXPECT_EQ(bytesIn[bytes - 1], 'v');  // read again from the file
  for (const std::string& s : data) ASSERT_EQ(s, std::string(300, 'd'));
  Form2->Invalidate();
  Application->ProcessMessages();
  EXPECT_EQ(WidgetOf(Form2)->grab().toImage(), before);
  munmap(mapped, bytes);
}

// A box shown under the file dialog (a layer timer's error) must not start
// the release while the dialog is still open.
TEST_F(QtBackendTest, IdleReleaseWaitsForTheOuterDialogToClose) {
  auto& backend = dynamic_cast<qtbackend::TQtBackend&>(*Application->Backend());
  {
    const qtbackend::TQtBackend::TIdleHold dialog(backend);
    { const qtbackend::TQtBackend::TIdleHold box(backend); }
    EXPECT_FALSE(backend.IdleReleasePending());
  }
  EXPECT_TRUE(backend.IdleReleasePending());
}

}  // namespace
}  // namespace qt_tests
