/*
 * Asks for a window to be left out of the taskbar and the pager, over the X connection that Qt
 * already holds. Atom names are first resolved by round trips to the server. The request then
 * takes one of two routes: a client message to the root window if the widget is visible, or an
 * edit of the window's own property if it is not. A missing connection or atom ends the call
 * quietly, with nothing sent to the window.
 */
#include "platform/backend/qt/x11_window_state.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace qtbackend {
namespace {

// xcb hands out replies from malloc, so unique_ptr must release them with free, not delete.
struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};

// The 0 (only_if_exists) makes the server create an unknown name, so XCB_ATOM_NONE comes back here
// when the request itself failed.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> reply(
      xcb_intern_atom_reply(connection, cookie, nullptr));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

}  // namespace

xcb_connection_t* X11Connection() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

void MarkSkipTaskbar(QWidget& widget) {
  xcb_connection_t* connection = X11Connection();
  if (connection == nullptr) return;
  // winId() creates the native window if there is none yet, so this works before the first show.
  auto window = static_cast<xcb_window_t>(widget.winId());
  xcb_atom_t state = Atom(connection, "_NET_WM_STATE");
  std::array<xcb_atom_t, 2> wanted = {Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                      Atom(connection, "_NET_WM_STATE_SKIP_PAGER")};
  if (state == XCB_ATOM_NONE || wanted[0] == XCB_ATOM_NONE || wanted[1] == XCB_ATOM_NONE) return;

  if (widget.isVisible()) {
    // A mapped window's state belongs to the window manager: ask it.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = state;
    message.data.data32[0] = 1;  // add
    message.data.data32[1] = wanted[0];
    message.data.data32[2] = wanted[1];
    message.data.data32[3] = 1;  // from an application
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    return;
  }

  // Before mapping, the property is the request; keep what Qt put there.
  xcb_get_property_cookie_t cookie =
      xcb_get_property(connection, 0, window, state, XCB_ATOM_ATOM, 0, 1024);
  std::unique_ptr<xcb_get_property_reply_t, FreeReply> reply(
      xcb_get_property_reply(connection, cookie, nullptr));
  std::vector<xcb_atom_t> atoms;
  if (reply && reply->type == XCB_ATOM_ATOM && reply->format == 32) {
    auto* values = static_cast<xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 8 bytes are 2 atoms.
    atoms.assign(values, values + xcb_get_property_value_length(reply.get()) / 4);
  }
  // Appending only what is missing keeps a repeated call from listing an atom twice.
  for (xcb_atom_t atom : wanted) {
    if (std::find(atoms.begin(), atoms.end(), atom) == atoms.end()) atoms.push_back(atom);
  }
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                      static_cast<std::uint32_t>(atoms.size()), atoms.data());
  xcb_flush(connection);
}

}  // namespace qtbackend
