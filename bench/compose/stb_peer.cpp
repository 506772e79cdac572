// stb_image's GIF loader: it composes every frame itself, into RGBA.
#include <stb/stb_image.h>

#include <cstdlib>

#include "bench/compose/peer.h"

namespace compose_bench {

int StbDecode(std::span<const std::uint8_t> file, THashes*) {
  int* delays = nullptr;
  int x = 0, y = 0, frames = 0, comp = 0;
  stbi_uc* pixels = stbi_load_gif_from_memory(file.data(), static_cast<int>(file.size()), &delays,
                                              &x, &y, &frames, &comp, 4);
  if (pixels == nullptr) return -1;
  stbi_image_free(pixels);
  std::free(delays);
  return frames;
}

}  // namespace compose_bench
