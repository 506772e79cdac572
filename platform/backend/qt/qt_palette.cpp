/*
 * Copies six colours from Qt's application palettes into the layer's system colour table; the
 * application object must exist first.
 */
#include "platform/backend/qt/qt_palette.h"

#include <QApplication>
#include <QMenu>
#include <QPalette>
#include <QPushButton>

#include "platform/backend/qt/qt_convert.h"
#include "platform/vcl/graphics.h"

namespace qtbackend {

void TakeDesktopColors() {
  const QPalette window = QApplication::palette();
  // Asked for by class name, since a style may give menus and buttons palettes of their own.
  const QPalette menu = QApplication::palette("QMenu");
  const QPalette button = QApplication::palette("QPushButton");
  auto set = [](vcl::TColor color, const QColor& rgb) {
    // The low byte of a system colour constant is its table index.
    vcl::SetSystemColor(color & 0xFF, ToColorRef(rgb));
  };
  set(vcl::clMenu, menu.color(QPalette::Window));
  set(vcl::clWindowText, window.color(QPalette::WindowText));
  set(vcl::clBtnFace, button.color(QPalette::Button));
  set(vcl::clBtnText, button.color(QPalette::ButtonText));
  set(vcl::clBtnShadow, button.color(QPalette::Dark));
  set(vcl::clBtnHighlight, button.color(QPalette::Light));
}

}  // namespace qtbackend
