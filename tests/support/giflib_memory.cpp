/*
 * Lets giflib read from a byte span through a callback that keeps its position in a heap-allocated
 * reader. The GifPtr's closer owns that reader once opening succeeds.
 */
#include "tests/support/giflib_memory.h"

#include <algorithm>
#include <cstring>

namespace testing_support {
namespace {

struct MemoryReader {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
};

int ReadFromMemory(GifFileType* gif, GifByteType* buf, int n) {
  auto* r = static_cast<MemoryReader*>(gif->UserData);
  // Near the end fewer bytes than asked are returned, which giflib sees as a short read.
  const auto take = std::min<std::size_t>(static_cast<std::size_t>(n), r->bytes.size() - r->at);
  std::memcpy(buf, r->bytes.data() + r->at, take);
  r->at += take;
  return static_cast<int>(take);
}

}  // namespace

void GifCloser::operator()(GifFileType* gif) const {
  // Taken before the close, because DGifCloseFile frees gif and its UserData field with it.
  std::unique_ptr<MemoryReader> reader(static_cast<MemoryReader*>(gif->UserData));
  int error = 0;
  DGifCloseFile(gif, &error);
}

GifPtr OpenGif(std::span<const std::uint8_t> bytes) {
  auto reader = std::make_unique<MemoryReader>(MemoryReader{bytes});
  int error = 0;
  GifFileType* gif = DGifOpen(reader.get(), ReadFromMemory, &error);
  if (gif == nullptr) return nullptr;
  reader.release();  // the closer frees it
  return GifPtr(gif);
}

GifPtr SlurpGif(std::span<const std::uint8_t> bytes) {
  GifPtr gif = OpenGif(bytes);
  if (gif && DGifSlurp(gif.get()) != GIF_OK) gif.reset();
  return gif;
}

}  // namespace testing_support
