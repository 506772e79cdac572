// TMemoryStream: a growable byte buffer counted against the memory bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/vcl/classes.h"
#include "platform/vcl/memory.h"

namespace vcl {

class TMemoryStream : public TObject {
 public:
  TMemoryStream() = default;

  std::uint8_t* Memory() { return buffer_.data(); }
  const std::uint8_t* Memory() const { return buffer_.data(); }
  std::size_t Size() const { return size_; }
  std::size_t Position() const { return position_; }
  void SetPosition(std::size_t position) { position_ = position; }
  // Grows or shrinks; new bytes are zero. Raises EOutOfMemory.
  void SetSize(std::size_t size);
  // Writes at the position, growing the stream; returns the bytes written.
  std::size_t Write(const void* data, std::size_t count);
  std::size_t Read(void* data, std::size_t count);
  // Empties the stream and frees its memory.
  void Clear();
  // Replaces the contents with the whole file; raises EFOpenError
  // ("Cannot open file %s.") when it cannot be opened or read.
  void LoadFromFile(const std::string& path);

 private:
  void Reserve(std::size_t capacity);
  TBuffer buffer_;
  std::size_t size_ = 0;
  std::size_t position_ = 0;
};

}  // namespace vcl
