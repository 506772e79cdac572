#include "platform/backend/qt/qt_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>
#include <algorithm>
#include <cstring>

#include "platform/backend/qt/qt_backend.h"
#include "platform/backend/qt/qt_control.h"
#include "platform/backend/qt/pixel_icon.h"
#include "platform/backend/qt/qt_convert.h"
#include "platform/vcl/application.h"

namespace qtbackend {
namespace {

// A premultiplied pixel over an opaque one, rounded as Qt's raster engine does.
std::uint32_t SourceOver(std::uint32_t source, std::uint32_t under) {
  const std::uint32_t alpha = source >> 24;
  if (alpha == 255) return source;
  if (alpha == 0) return under;
  const std::uint32_t keep = 255 - alpha;
  auto channel = [&](int shift) {
    const std::uint32_t t = ((under >> shift) & 0xFF) * keep;
    return (((t + (t >> 8) + 0x80) >> 8) + ((source >> shift) & 0xFF)) << shift;
  };
  return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

}  // namespace

class FormWidget : public QWidget {
 public:
  explicit FormWidget(TQtWindow& window) : QWidget(nullptr, Qt::Window), window_(window) {
    // The surface covers every pixel: nothing to erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  void paintEvent(QPaintEvent* event) override { window_.PaintOn(*this, event->rect()); }
  void mousePressEvent(QMouseEvent* event) override {
    if (auto button = ToMouseButton(event->button())) {
      window_.Pressed(*button, event->position().toPoint());
    }
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (auto button = ToMouseButton(event->button())) {
      window_.Released(*button, event->position().toPoint());
    }
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    window_.PointerMoved(event->globalPosition().toPoint());
  }
  void moveEvent(QMoveEvent*) override { window_.Moved(geometry().topLeft()); }
  void closeEvent(QCloseEvent* event) override {
    // The form decides: the main form ends the program, others hide.
    event->ignore();
    window_.CloseRequested();
  }

 private:
  TQtWindow& window_;
};

// Qt shows what its backing store last held when the server asks for a
// window's pixels again; presents that went straight to the server are not
// in it, so the window is painted anew instead.
class ExposeWatcher : public QObject {
 public:
  explicit ExposeWatcher(TQtWindow& window) : window_(window) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Expose) window_.Exposed();
    return false;
  }

 private:
  TQtWindow& window_;
};

TQtWindow::TQtWindow(TQtBackend& backend, vcl::TCustomForm& form)
    : backend_(backend),
      form_(form),
      widget_(new FormWidget(*this)),
      exposeWatcher_(std::make_unique<ExposeWatcher>(*this)) {
  backend_.AddWindow(this);
  Sync();
}

TQtWindow::~TQtWindow() {
  backend_.RemoveWindow(this);
  // Buttons still on the window go with it; their controls hold QPointers.
  delete widget_.data();
}

QWidget* TQtWindow::Widget() const {
  return widget_.data();
}

void TQtWindow::Sync() {
  if (!widget_ || syncing_) return;
  syncing_ = true;
  Qt::WindowFlags flags = Qt::Window;
  if (form_.BorderStyle() == vcl::TFormBorderStyle::bsNone) flags |= Qt::FramelessWindowHint;
  if (form_.BorderStyle() == vcl::TFormBorderStyle::bsDialog) flags |= Qt::Dialog;
  if (widget_->windowFlags() != flags) widget_->setWindowFlags(flags);  // hides the window
  QString title = QString::fromStdString(form_.Caption());
  if (widget_->windowTitle() != title) widget_->setWindowTitle(title);
  // A form's own icon, else the application's.
  if (!iconSet_ && !form_.Icon().Images.empty()) {
    widget_->setWindowIcon(ToQIcon(form_.Icon()));
    iconSet_ = true;
  }
  SyncGeometry();
  // A disabled form (behind a modal one) keeps its look: the layer drops its
  // presses, its buttons their input; Qt would grey them.
  SyncVisibility();
  syncing_ = false;
}

void TQtWindow::SyncGeometry() {
  QRect wanted(form_.Left(), form_.Top(), form_.Width(), form_.Height());
  if (wanted == known_ || wanted.width() <= 0 || wanted.height() <= 0) return;
  bool resized = wanted.size() != known_.size();
  known_ = wanted;
  // The window manager must not resize it: the form's size is its own.
  if (resized) widget_->setFixedSize(wanted.size());
  widget_->move(wanted.topLeft());
}

void TQtWindow::SyncVisibility() {
  bool visible = form_.Visible() && form_.Width() > 0 && form_.Height() > 0;
  if (visible == widget_->isVisible()) return;
  if (!visible) {
    const bool active = widget_->isActiveWindow();
    widget_->hide();
    if (active) backend_.ReturnActivation(returnTo_, *widget_);
    return;
  }
  returnTo_ = QApplication::activeWindow();
  AdoptControls(form_);
  backend_.PrepareTopLevel(*widget_);
  widget_->show();
  WatchExposes();
  widget_->raise();
  widget_->activateWindow();
}

void TQtWindow::WatchExposes() {
  QWindow* handle = widget_->windowHandle();
  if (handle == nullptr || handle == watched_) return;
  if (watched_) watched_->removeEventFilter(exposeWatcher_.get());
  handle->installEventFilter(exposeWatcher_.get());
  watched_ = handle;
}

void TQtWindow::Exposed() {
  if (widget_) widget_->update();
}

void TQtWindow::AdoptControls(vcl::TWinControl& parent) {
  for (int i = 0; i < parent.ControlCount(); ++i) {
    auto* child = dynamic_cast<vcl::TWinControl*>(parent.Controls(i));
    if (child == nullptr || !child->HandleAllocated()) continue;
    if (auto* control = dynamic_cast<TQtControl*>(child->Native())) control->Sync();
    AdoptControls(*child);
  }
}

void TQtWindow::MarkSkipTaskbar() {
  if (widget_) backend_.PrepareTopLevel(*widget_);
}

void TQtWindow::Present(const RECT& rect) {
  if (!widget_) return;
  QRect area(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
  const QRect changed = CopySurface(area);
  if (changed.isEmpty()) return;
  if (!PresentDirect(changed)) widget_->update(changed);
}

QRect TQtWindow::CopySurface(const QRect& area) {
  const gdi::BitmapReadView view = gdi::ReadBitmapView(form_.Surface());
  if (view.bits == nullptr || view.bitsPerPixel != 32) return {};
  QRect copy = area;
  const bool fresh = image_.width() != view.width || image_.height() != view.height;
  if (fresh) {
    image_ = QImage(view.width, view.height, QImage::Format_RGB32);
    image_.fill(0u);  // no pixel of the surface: all of it is copied
    copy = image_.rect();
  }
  copy &= image_.rect();
  // Only what differs from the copy is shown again: a tick presents the
  // whole control, but its frame changed a part of it.
  int left = copy.right() + 1, right = copy.left() - 1, top = -1, bottom = -1;
  for (int y = copy.top(); y <= copy.bottom(); ++y) {
    const auto* from = reinterpret_cast<const std::uint32_t*>(view.bits + view.stride * y);
    auto* to = reinterpret_cast<QRgb*>(image_.scanLine(y));
    int first = copy.left();
    while (first <= copy.right() && to[first] == (0xFF000000u | from[first])) ++first;
    if (first > copy.right()) continue;
    int last = copy.right();
    while (to[last] == (0xFF000000u | from[last])) --last;
    for (int x = first; x <= last; ++x) to[x] = 0xFF000000u | from[x];
    left = std::min(left, first);
    right = std::max(right, last);
    if (top < 0) top = y;
    bottom = y;
  }
  return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

bool TQtWindow::PresentDirect(const QRect& area) {
  QWindow* handle = widget_->windowHandle();
  if (!widget_->isVisible() || handle == nullptr || !handle->isExposed() ||
      widget_->devicePixelRatioF() != 1.0)
    return false;
  const int width = area.width();
  frame_.resize(static_cast<std::size_t>(width) * area.height());
  for (int y = area.top(); y <= area.bottom(); ++y) {
    std::memcpy(&frame_[static_cast<std::size_t>(y - area.top()) * width],
                image_.constScanLine(y) + std::size_t{4} * area.left(), std::size_t{4} * width);
  }
  // The buttons lie above the picture: each kept look laid over it, as Qt
  // would compose them.
  for (QObject* object : widget_->children()) {
    auto* child = qobject_cast<QWidget*>(object);
    if (child == nullptr || child->isWindow() || !child->isVisible()) continue;
    const QRect over = child->geometry() & area;
    if (over.isEmpty()) continue;
    const QImage* look = PaintedLook(*child);
    if (look == nullptr) return false;
    const QPoint origin = child->geometry().topLeft();
    for (int y = over.top(); y <= over.bottom(); ++y) {
      const auto* from = reinterpret_cast<const QRgb*>(look->constScanLine(y - origin.y()));
      std::uint32_t* to = &frame_[static_cast<std::size_t>(y - area.top()) * width];
      for (int x = over.left(); x <= over.right(); ++x) {
        to[x - area.left()] = SourceOver(from[x - origin.x()], to[x - area.left()]);
      }
    }
  }
  return put_.Put(*widget_, frame_, area);
}

void TQtWindow::PaintOn(QWidget& widget, const QRect& area) {
  QPainter painter(&widget);
  QRect shown = area & image_.rect();
  if (!shown.isEmpty()) painter.drawImage(shown, image_, shown);
  // Outside the surface (before the first paint): the form's colour.
  QRegion rest = QRegion(area).subtracted(QRegion(shown));
  for (const QRect& r : rest) painter.fillRect(r, ToQColor(vcl::ColorToRGB(form_.Color())));
}

void TQtWindow::Pressed(vcl::TMouseButton button, QPoint client) {
  std::weak_ptr<int> alive = alive_;
  vcl::TCustomForm* form = &form_;
  vcl::Application->Post([alive, form, button, client] {
    if (!alive.expired()) form->SurfaceMouseDown(button, client.x(), client.y());
  });
}

void TQtWindow::Released(vcl::TMouseButton button, QPoint client) {
  if (button == vcl::TMouseButton::mbLeft) manualMove_ = false;
  std::weak_ptr<int> alive = alive_;
  vcl::TCustomForm* form = &form_;
  vcl::Application->Post([alive, form, button, client] {
    if (!alive.expired()) form->SurfaceMouseUp(button, client.x(), client.y());
  });
}

void TQtWindow::StartMove(POINT screen) {
  // The press may already be over: a click, not a drag.
  if (!widget_ || !(QGuiApplication::mouseButtons() & Qt::LeftButton)) return;
  QWindow* handle = widget_->windowHandle();
  if (handle != nullptr && handle->startSystemMove()) return;
  // No window manager to ask: follow the pointer ourselves.
  manualMove_ = true;
  moveOffset_ = QPoint(screen.x, screen.y) - widget_->geometry().topLeft();
}

void TQtWindow::PointerMoved(QPoint global) {
  if (!manualMove_ || !widget_) return;
  if (!(QGuiApplication::mouseButtons() & Qt::LeftButton) || !form_.Enabled()) {
    manualMove_ = false;
    return;
  }
  widget_->move(global - moveOffset_);
}

void TQtWindow::Moved(QPoint topLeft) {
  if (!widget_ || !widget_->isVisible()) return;
  // Known first, so that the form's own Sync does not move it back.
  known_.moveTopLeft(topLeft);
  if (topLeft.x() != form_.Left() || topLeft.y() != form_.Top()) {
    form_.WindowMoved(topLeft.x(), topLeft.y());
  }
}

void TQtWindow::CloseRequested() {
  std::weak_ptr<int> alive = alive_;
  vcl::TCustomForm* form = &form_;
  vcl::Application->Post([alive, form] {
    if (!alive.expired()) form->CloseRequested();
  });
}

}  // namespace qtbackend
