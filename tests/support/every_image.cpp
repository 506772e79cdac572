/*
 * Collects images in passes, each over a copy of the file's head (header, screen, any global
 * table) followed by the bytes not yet walked, and maps finds back to file offsets.
 */
#include "tests/support/every_image.h"

#include <algorithm>

#include "gif/block_walk.h"
#include "gif/gif_format.h"

namespace testing_support {

std::vector<FoundImage> EveryImage(std::span<const std::uint8_t> file) {
  std::vector<FoundImage> found;
  if (file.size() < 13) return found;
  const std::size_t head =
      std::min(file.size(), 13 + ((file[10] & 0x80) ? gif::ColorTableBytes(file[10]) : 0));
  std::vector<std::uint8_t> rest(file.begin(), file.end());
  std::size_t restAt = head;  // where rest's bytes after its head lie in the file
  for (;;) {
    const auto images = gif::ImagesOf(rest);
    for (const gif::TImageRecord& image : images) {
      const auto at = static_cast<std::size_t>(image.data.data() - rest.data());
      // With head 781 and restAt 5000, data at 800 in the copy lies at 5019 in the file.
      found.push_back({at - head + restAt, image.Params()});
    }
    if (images.size() < static_cast<std::size_t>(gif::kMaxFrames)) return found;
    const gif::TImageRecord& last = images.back();
    // Must precede the refill of rest, since last.data points into its buffer.
    restAt += static_cast<std::size_t>(last.data.data() + last.data.size() - rest.data()) - head;
    rest.assign(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(head));
    rest.insert(rest.end(), file.begin() + static_cast<std::ptrdiff_t>(restAt), file.end());
  }
}

}  // namespace testing_support
