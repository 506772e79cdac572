// The C++ side of the wuffs peer: its composites hashed as the others'.
#include "bench/compose/peer.h"
#include "bench/compose/wuffs_peer.h"

namespace compose_bench {

int WuffsDecode(std::span<const std::uint8_t> file, THashes* hashes) {
  const auto hashFrame = [](void* context, const std::uint8_t* pixels, std::uint32_t width,
                            std::uint32_t height, std::size_t stride) {
    TFrameHash h;
    for (std::uint32_t y = 0; y < height; ++y) {
      const std::uint8_t* row = pixels + y * stride;
      for (std::uint32_t x = 0; x < width; ++x) {
        // B, G, R, A in memory: 0xAARRGGBB read little-endian.
        h.Add(std::uint32_t{row[4 * x]} | std::uint32_t{row[4 * x + 1]} << 8 |
              std::uint32_t{row[4 * x + 2]} << 16 | std::uint32_t{row[4 * x + 3]} << 24);
      }
    }
    static_cast<THashes*>(context)->push_back(h.Value());
  };
  return wuffs_peer_decode(file.data(), file.size(), hashes, hashes ? +hashFrame : nullptr);
}

}  // namespace compose_bench
