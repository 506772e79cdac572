/*
 * Keeps a stream in a TBuffer whose size is the capacity, while size_ counts the bytes in use.
 * Growth goes through Reserve, and bytes beyond size_ may be stale after a shrink, so SetSize and
 * Write zero what they newly expose.
 */
#include "platform/vcl/streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/vcl/sysutils.h"

namespace vcl {

void TMemoryStream::Reserve(std::size_t capacity) {
  if (capacity <= buffer_.size()) return;
  // Growing by at least half makes repeated small writes copy less often: from 100 bytes, a
  // request for 110 tries 150 first, then exactly 110 if that is refused.
  std::size_t grown = std::max(capacity, buffer_.size() + buffer_.size() / 2);
  TBuffer bigger;
  try {
    bigger = TBuffer(grown);
  } catch (const EOutOfMemory&) {
    if (grown == capacity) throw;
    bigger = TBuffer(capacity);
  }
  if (size_ > 0) std::memcpy(bigger.data(), buffer_.data(), size_);
  buffer_ = std::move(bigger);
}

void TMemoryStream::SetSize(std::size_t size) {
  Reserve(size);
  if (size > size_) std::memset(buffer_.data() + size_, 0, size - size_);
  size_ = size;
  position_ = std::min(position_, size_);
}

std::size_t TMemoryStream::Write(const void* data, std::size_t count) {
  if (count == 0) return 0;
  std::size_t end = position_ + count;
  Reserve(end);
  // A position past the end leaves a gap: with size 4 and position 10, bytes 4 to 9 are zeroed
  // before the write.
  if (position_ > size_) std::memset(buffer_.data() + size_, 0, position_ - size_);
  std::memcpy(buffer_.data() + position_, data, count);
  position_ = end;
  size_ = std::max(size_, end);
  return count;
}

std::size_t TMemoryStream::Read(void* data, std::size_t count) {
  // This test also keeps size_ - position_ from wrapping below zero.
  if (position_ >= size_) return 0;
  count = std::min(count, size_ - position_);
  std::memcpy(data, buffer_.data() + position_, count);
  position_ += count;
  return count;
}

void TMemoryStream::Clear() {
  buffer_ = TBuffer();
  size_ = 0;
  position_ = 0;
}

namespace {
struct FileDescriptor {
  int fd;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};
}  // namespace

void TMemoryStream::LoadFromFile(const std::string& path) {
  // O_NONBLOCK keeps a FIFO from blocking the open; only regular files load.
  FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  struct stat st {};
  if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) throw EFOpenError(path);
  std::size_t size = static_cast<std::size_t>(st.st_size);
  // Filled apart from buffer_, so a failed read leaves the old contents in place.
  TBuffer contents(size);
  std::size_t done = 0;
  while (done < size) {
    ssize_t got = ::read(file.fd, contents.data() + done, size - done);
    if (got < 0) throw EFOpenError(path);
    if (got == 0) break;  // the file shrank while being read
    done += static_cast<std::size_t>(got);
  }
  buffer_ = std::move(contents);
  size_ = done;
  position_ = 0;
}

}  // namespace vcl
