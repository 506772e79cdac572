// Run-time library pieces: the exception classes and file helpers.
#pragma once

#include <stdexcept>
#include <string>

namespace vcl {

// Base of the layer's exceptions; Message() is what the default handler shows.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// The silent abort: the default exception handler shows nothing for it.
class EAbort : public Exception {
 public:
  EAbort() : Exception("Operation aborted") {}
};

class EInvalidCast : public Exception {
 public:
  EInvalidCast() : Exception("Invalid class typecast") {}
};

class EFOpenError : public Exception {
 public:
  explicit EFOpenError(const std::string& path) : Exception("Cannot open file " + path + ".") {}
};

class EOutOfMemory : public Exception {
 public:
  EOutOfMemory() : Exception("Out of memory") {}
};

class EInvalidOperation : public Exception {
 public:
  using Exception::Exception;
};

// Raises the silent abort.
[[noreturn]] void Abort();

// True only for an existing regular file (not a directory, FIFO or device).
bool FileExists(const std::string& path);

// Checked class conversion of the `as` operator: raises EInvalidCast.
template <class T, class U>
T* As(U* object) {
  auto* result = dynamic_cast<T*>(object);
  if (result == nullptr) throw EInvalidCast();
  return result;
}

}  // namespace vcl
