// gdk-pixbuf's GIF loader: the animation read whole, then every frame's
// composite taken from an iterator stepped by the frames' own delays.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>

#include "bench/compose/peer.h"

namespace compose_bench {

int PixbufDecode(std::span<const std::uint8_t> file, THashes*) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("gif", nullptr);
  if (loader == nullptr) return -1;
  int frames = -1;
  if (gdk_pixbuf_loader_write(loader, file.data(), file.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    GdkPixbufAnimation* animation = gdk_pixbuf_loader_get_animation(loader);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GTimeVal now{0, 0};
    GdkPixbufAnimationIter* iter = gdk_pixbuf_animation_get_iter(animation, &now);
    frames = 0;
    for (;;) {
      GdkPixbuf* pixbuf = gdk_pixbuf_animation_iter_get_pixbuf(iter);
      if (pixbuf == nullptr || gdk_pixbuf_read_pixels(pixbuf) == nullptr) break;
      ++frames;
      // The last frame of a loaded animation is the one "loading".
      const int delay = gdk_pixbuf_animation_iter_get_delay_time(iter);
      if (delay < 0 || gdk_pixbuf_animation_iter_on_currently_loading_frame(iter) || frames == 4096)
        break;
      g_time_val_add(&now, 1000L * std::max(delay, 1));
      gdk_pixbuf_animation_iter_advance(iter, &now);
    }
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_object_unref(iter);
  }
  gdk_pixbuf_loader_close(loader, nullptr);
  g_object_unref(loader);
  return frames;
}

}  // namespace compose_bench
