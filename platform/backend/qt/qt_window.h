// The native window of a top-level form: a frameless Qt window showing a
// copy of the form's surface, feeding presses, moves and close requests back.
#pragma once

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <QWindow>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/backend/qt/x11_put.h"
#include "platform/vcl/backend.h"
#include "platform/vcl/forms.h"

namespace qtbackend {

class TQtBackend;
class FormWidget;
class ExposeWatcher;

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
  // The server lost the window's pixels: Qt paints them again from the copy.
  void Exposed();

 private:
  void SyncGeometry();
  void SyncVisibility();
  // Brings the copy up to date under `area`; returns the part that changed.
  QRect CopySurface(const QRect& area);
  // The copy under `area`, with the buttons laid over it, straight to the
  // server; false when that cannot be done and Qt must paint it.
  bool PresentDirect(const QRect& area);
  void WatchExposes();
  // Re-parents the native buttons made before this window (or after a reparent).
  void AdoptControls(vcl::TWinControl& parent);

  TQtBackend& backend_;
  vcl::TCustomForm& form_;
  QPointer<FormWidget> widget_;
  // Tells posted input whether the form still exists.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  QImage image_;
  TX11Put put_;
  std::vector<std::uint32_t> frame_;
  std::unique_ptr<ExposeWatcher> exposeWatcher_;
  QPointer<QWindow> watched_;
  // The program's window that was active when this one was shown.
  QPointer<QWidget> returnTo_;
  QRect known_;
  bool manualMove_ = false;
  QPoint moveOffset_;
  bool syncing_ = false;
  bool iconSet_ = false;
};

}  // namespace qtbackend
