// Pixels straight into a window on the X server: what an animation tick
// changed reaches the screen as one PutImage of that rectangle, without a
// pass through Qt's repaint, its backing store and its flush (which waits for
// the server and wakes the program again each time).
#pragma once

#include <xcb/xcb.h>

#include <QRect>
#include <cstdint>
#include <span>

class QWidget;

namespace qtbackend {

class TX11Put {
 public:
  TX11Put() = default;
  ~TX11Put();
  TX11Put(const TX11Put&) = delete;
  TX11Put& operator=(const TX11Put&) = delete;

  // Puts `rect` (window coordinates) of the window's top-level from `pixels`,
  // rect.width() x rect.height() of 0x??RRGGBB. False, having sent nothing,
  // when the window cannot take them so: not on X11, not created, or a depth
  // whose pixels are not 32-bit little-endian words.
  bool Put(QWidget& window, std::span<const std::uint32_t> pixels, const QRect& rect);

 private:
  bool Prepare(xcb_connection_t* connection, xcb_window_t window);
  void Release();

  xcb_connection_t* connection_ = nullptr;
  xcb_window_t window_ = 0;
  xcb_gcontext_t gc_ = 0;
  std::uint8_t depth_ = 0;
  bool usable_ = false;
};

}  // namespace qtbackend
