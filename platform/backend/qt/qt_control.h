// The native widget of a windowed control: a Qt push button on its form's
// window, with caption, font, glyph and tooltip; clicks and right clicks go
// back to the control through the message loop.
#pragma once

#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <memory>

#include "platform/vcl/backend.h"
#include "platform/vcl/controls.h"

namespace qtbackend {

class TQtBackend;

// One of our buttons as it paints itself alone, on a transparent ground
// (premultiplied ARGB of the button's size), so that the window can lay it
// over a new picture without the style drawing it again; made again after
// each paint of the button's own. Null for any other widget.
const QImage* PaintedLook(QWidget& widget);

class TQtControl : public vcl::TNativeControl {
 public:
  TQtControl(TQtBackend& backend, vcl::TWinControl& control);
  ~TQtControl() override;

  void Sync() override;
  QPushButton* Button() const { return button_.data(); }

 private:
  QWidget* FormWidget() const;
  bool ShownOnForm() const;

  vcl::TWinControl& control_;
  QPointer<QPushButton> button_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace qtbackend
