// The native window of a top-level form: a frameless Qt window showing a
// copy of the form's surface, feeding presses, moves and close requests back.
#pragma once

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <memory>

#include "platform/vcl/backend.h"
#include "platform/vcl/forms.h"

namespace qtbackend {

class TQtBackend;
class FormWidget;

class TQtWindow : public vcl::TNativeWindow {
 public:
  TQtWindow(TQtBackend& backend, vcl::TCustomForm& form);
  ~TQtWindow() override;

  void Sync() override;
  void Present(const RECT& rect) override;

  vcl::TCustomForm& Form() const { return form_; }
  QWidget* Widget() const;
  // Moves the window with the pointer while the left button stays down.
  void StartMove(POINT screen);
  void MarkSkipTaskbar();

  // --- from the widget ---
  void Pressed(vcl::TMouseButton button, QPoint client);
  void Released(vcl::TMouseButton button, QPoint client);
  void PointerMoved(QPoint global);
  void Moved(QPoint topLeft);
  void CloseRequested();
  void PaintOn(QWidget& widget, const QRect& area);

 private:
  void SyncGeometry();
  void SyncVisibility();
  void CopySurface(const QRect& area);
  // Re-parents the native buttons made before this window (or after a reparent).
  void AdoptControls(vcl::TWinControl& parent);

  TQtBackend& backend_;
  vcl::TCustomForm& form_;
  QPointer<FormWidget> widget_;
  // Tells posted input whether the form still exists.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  QImage image_;
  QRect known_;
  bool manualMove_ = false;
  QPoint moveOffset_;
  bool syncing_ = false;
  bool iconSet_ = false;
};

}  // namespace qtbackend
