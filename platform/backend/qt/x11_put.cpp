/*
 * Sends 32-bit pixels straight to the X server for a widget's top-level window, past Qt's backing
 * store. Put finds the window, Prepare checks its depth and makes a graphics context, and the
 * picture then goes out in bands. Context, depth and verdict are cached for one window at a time.
 * A false result means no pixels were sent, so the caller can let Qt paint.
 */
#include "platform/backend/qt/x11_put.h"

#include <QWidget>
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <memory>

#include "platform/backend/qt/x11_window_state.h"

namespace qtbackend {
namespace {

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};

// ZPixmap pixels of `depth` are the layer's 32-bit words as they lie in memory.
bool WordsFit(xcb_connection_t* connection, std::uint8_t depth) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  if (depth != 24 && depth != 32) return false;
  if ((setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) !=
      (std::endian::native == std::endian::little))
    return false;
  for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
    if (it.data->depth == depth) return it.data->bits_per_pixel == 32;
  }
  return false;
}

}  // namespace

TX11Put::~TX11Put() {
  Release();
}

void TX11Put::Release() {
  // An id belongs to its connection, so it is freed only while that connection is still the
  // current one.
  if (gc_ != 0 && connection_ == X11Connection()) xcb_free_gc(connection_, gc_);
  gc_ = 0;
  window_ = 0;
  usable_ = false;
}

bool TX11Put::Prepare(xcb_connection_t* connection, xcb_window_t window) {
  // A refusal is remembered too, so an unsuitable window costs no further round trip to the server
  // on each frame.
  if (window == window_ && connection == connection_) return usable_;
  Release();
  connection_ = connection;
  window_ = window;
  // Once a window: its depth, then a context to put with.
  std::unique_ptr<xcb_get_geometry_reply_t, FreeReply> geometry(
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
  if (!geometry) return false;
  depth_ = geometry->depth;
  if (!WordsFit(connection, depth_)) return false;
  gc_ = xcb_generate_id(connection);
  const std::uint32_t noExposures = 0;
  xcb_create_gc(connection, gc_, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
  usable_ = true;
  return true;
}

bool TX11Put::Put(QWidget& window, std::span<const std::uint32_t> pixels, const QRect& rect) {
  xcb_connection_t* connection = X11Connection();
  const int width = rect.width();
  if (connection == nullptr || rect.isEmpty() ||
      pixels.size() < static_cast<std::size_t>(width) * rect.height())
    return false;
  QWidget* top = window.window();
  // winId would create a native window where none exists yet, so this is tested first.
  if (!top->testAttribute(Qt::WA_WState_Created)) return false;
  if (!Prepare(connection, static_cast<xcb_window_t>(top->winId()))) return false;
  // Requests have a size limit: bands of whole rows under it.
  const std::uint64_t limit = std::uint64_t{xcb_get_maximum_request_length(connection)} * 4;
  const std::uint64_t rowBytes = std::uint64_t{static_cast<unsigned>(width)} * 4;
  // The 64 bytes leave room for the request header. With a limit of 262140 and rows of 1200 bytes,
  // a band is 218 rows.
  const int band = static_cast<int>(std::clamp<std::uint64_t>((limit - 64) / rowBytes, 1, 4096));
  for (int y = 0; y < rect.height(); y += band) {
    const int rows = std::min(band, rect.height() - y);
    const auto* data = reinterpret_cast<const std::uint8_t*>(
        pixels.data() + std::size_t{static_cast<unsigned>(y)} * width);
    xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_,
                  static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(rows),
                  static_cast<std::int16_t>(rect.left()), static_cast<std::int16_t>(rect.top() + y),
                  0, depth_, static_cast<std::uint32_t>(rows * rowBytes), data);
  }
  // Requests wait in the client's buffer until flushed.
  xcb_flush(connection);
  return true;
}

}  // namespace qtbackend
