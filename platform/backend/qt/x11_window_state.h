// _NET_WM_STATE through xcb: Qt has no window flag for staying off the
// taskbar and the pager.
#pragma once

#include <xcb/xcb.h>

class QWidget;

namespace qtbackend {

// Qt's own connection to the X server; null on any other platform.
xcb_connection_t* X11Connection();

// Adds _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER to a
// top-level widget's window. Only on X11; elsewhere it does nothing.
void MarkSkipTaskbar(QWidget& widget);

}  // namespace qtbackend
