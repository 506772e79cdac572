// _NET_WM_STATE through xcb: Qt has no window flag for staying off the
// taskbar and the pager.
#pragma once

class QWidget;

namespace qtbackend {

// Adds _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER to a
// top-level widget's window. Only on X11; elsewhere it does nothing.
void MarkSkipTaskbar(QWidget& widget);

}  // namespace qtbackend
