// A GIF byte stream through the block walk alone, on an exact-size copy so
// that a read past its end shows under AddressSanitizer. What the walk hands
// over must lie in the input, in the file's order, with the fields the
// frames take in their ranges; each image whose buffers are small is then
// decoded from an exact-size copy of its data span, which the decoder must
// not leave. Any breach aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "gif/block_walk.h"
#include "gif/gif_format.h"
#include "gif/lzw_decoder.h"

namespace {

// Frames up to this many bytes of index buffer are decoded.
constexpr std::size_t kDecodedBytes = std::size_t{1} << 20;

void Fail(const char* what) {
  std::fprintf(stderr, "walk: %s\n", what);
  std::abort();
}

class TCheck final : public gif::TWalkSink {
 public:
  explicit TCheck(std::span<const std::uint8_t> file) : file_(file), after_(file.data()) {}

  void Screen(const gif::TScreen& screen) override {
    if (screens_++ != 0 || images_ != 0) Fail("screen twice or after an image");
    if (screen.colorBits < 0 || screen.colorBits > 8) Fail("global table size");
    if (screen.colorBits == 0 ? !screen.globalTable.empty()
                              : screen.globalTable.size() > 3u << screen.colorBits)
      Fail("global table bytes");
    Inside(screen.globalTable);
    if (!screen.globalTable.empty()) after_ = screen.globalTable.data() + screen.globalTable.size();
  }

  void LoopCount(std::uint16_t) override {
    if (screens_ == 0) Fail("loop count before the screen");
  }

  void Image(const gif::TImageRecord& image) override {
    if (screens_ == 0) Fail("image before the screen");
    if (++images_ > gif::kMaxFrames) Fail("more images than are read");
    if (image.disposal > 3 || image.delay < 1) Fail("control fields");
    if (image.transparent != ((image.control[1] & 1) != 0)) Fail("transparent flag");
    if (image.colorBits < 0 || image.colorBits > 8 ||
        image.localTable.size() != (image.colorBits == 0 ? 0u : 3u << image.colorBits))
      Fail("local table");
    Inside(image.localTable);
    Inside(image.data);
    // The descriptor, its table and its data follow each other, after the
    // blocks handed over before.
    const std::uint8_t* data = image.data.data();
    const std::uint8_t* descriptor = data - image.localTable.size() - 10;
    if (descriptor < after_ || *descriptor != 0x2C) Fail("descriptor out of order");
    if (!image.localTable.empty() && image.localTable.data() != descriptor + 10)
      Fail("table not after the descriptor");
    if (image.data.empty() && data != file_.data() + file_.size()) Fail("empty data mid-file");
    after_ = data + image.data.size();
    Decode(image);
  }

  int Images() const { return images_; }

 private:
  void Inside(std::span<const std::uint8_t> s) const {
    if (s.empty()) return;
    if (s.data() < file_.data() || s.data() + s.size() > file_.data() + file_.size())
      Fail("span outside the input");
  }

  static void Decode(const gif::TImageRecord& image) {
    const int stride8 = gif::Stride8(image.width);
    const int maskStride = gif::MaskStride(image.width);
    const std::size_t indexBytes = std::size_t(stride8) * image.height;
    if (indexBytes > kDecodedBytes) return;
    const std::size_t maskBytes = image.transparent ? std::size_t(maskStride) * image.height : 0;
    auto data = std::make_unique<std::uint8_t[]>(image.data.size());
    if (!image.data.empty()) std::memcpy(data.get(), image.data.data(), image.data.size());
    auto indices = std::make_unique<std::uint8_t[]>(indexBytes);
    auto mask = std::make_unique<std::uint8_t[]>(maskBytes);
    const std::uint8_t* pos = data.get();
    const std::uint8_t* end = data.get() + image.data.size();
    gif::Decompress(pos, end, image.Params(), {indices.get(), indexBytes}, stride8,
                    {mask.get(), maskBytes}, maskStride);
    // The walk's span ends where the decoder stops: after the terminator.
    if (pos != end) Fail("decoder stopped inside the data span");
  }

  std::span<const std::uint8_t> file_;
  const std::uint8_t* after_;
  int screens_ = 0;
  int images_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  auto copy = std::make_unique<std::uint8_t[]>(size);
  if (size != 0) std::memcpy(copy.get(), bytes, size);
  const std::span<const std::uint8_t> file(copy.get(), size);
  TCheck check(file);
  const bool gif = gif::WalkStream(file, check);
  if (!gif && check.Images() != 0) Fail("images from a file that is no GIF");
  // The same walk again finds the same images.
  const std::vector<gif::TImageRecord> again = gif::ImagesOf(file);
  if (static_cast<int>(again.size()) != check.Images()) Fail("a second walk differs");
  return 0;
}
