#include <xcb/xcb.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/backend/qt/qt_backend.h"

namespace qtbackend {
namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

TDisplayChoice PrepareDisplay() {
  std::string platform = Env("QT_QPA_PLATFORM");
  const bool wayland = !Env("WAYLAND_DISPLAY").empty() || Env("XDG_SESSION_TYPE") == "wayland";
  const std::string display = Env("DISPLAY");
  if (platform.empty()) {
    if (display.empty()) {
      if (wayland)
        return {
            "vantorel: this Wayland session has no X server (DISPLAY is not set): start "
            "XWayland, or enable it in the compositor's settings",
            ""};
      return {"vantorel: no display to show the windows on (DISPLAY is not set)", ""};
    }
    platform = "xcb";
    ::setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
  }
  // The user's own choice of another platform is left to Qt; Qt tries the
  // first of a list first.
  const std::string_view first = std::string_view(platform).substr(0, platform.find(';'));
  const std::string_view name = first.substr(0, first.find(':'));
  if (name.starts_with("wayland")) {
    return {"",
            "vantorel: on native Wayland the windows open where the compositor puts them "
            "and show in the taskbar; placing them and keeping them off it need XWayland "
            "(leave QT_QPA_PLATFORM unset)"};
  }
  if (name != "xcb") return {};

  // Qt would abort with a page of advice; one line says it.
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool failed = xcb_connection_has_error(connection) != 0;
  xcb_disconnect(connection);
  if (failed)
    return {"vantorel: cannot open display " + (display.empty() ? "(none)" : display), ""};
  return {};
}

}  // namespace qtbackend
