#include "platform/backend/qt/qt_control.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>

#include "platform/backend/qt/qt_backend.h"
#include "platform/backend/qt/qt_convert.h"
#include "platform/backend/qt/qt_window.h"
#include "platform/vcl/application.h"
#include "platform/vcl/buttons.h"
#include "platform/vcl/forms.h"

namespace qtbackend {
namespace {

// What a window behind a modal form does not take. Leaving is let through,
// so that a hovered look does not stay.
bool IsInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::ToolTip:
    case QEvent::Enter:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
      return true;
    default:
      return false;
  }
}

// Posts a call to the control, dropped if the control has gone by then.
void PostToControl(const std::shared_ptr<int>& alive, std::function<void()> call) {
  std::weak_ptr<int> token = alive;
  vcl::Application->Post([token, call = std::move(call)] {
    if (!token.expired()) call();
  });
}

class ButtonWidget : public QPushButton {
 public:
  ButtonWidget(vcl::TWinControl& control, std::shared_ptr<int> alive)
      : control_(control), alive_(std::move(alive)) {
    // No button of the program is a default button.
    setAutoDefault(false);
  }

  const QImage& Look() {
    if (stale_ || look_.size() != size()) {
      look_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
      look_.fill(Qt::transparent);
      rendering_ = true;
      render(&look_, QPoint(), QRegion(), RenderFlags());
      rendering_ = false;
      stale_ = false;
    }
    return look_;
  }

 protected:
  // Behind a modal form the button takes no input, yet it keeps its look:
  // the platform disables the owner window, not the controls on it.
  bool event(QEvent* event) override {
    if (IsInput(event->type())) {
      const vcl::TCustomForm* form = control_.Form();
      if (form != nullptr && !form->Enabled()) {
        event->accept();
        return true;
      }
    }
    return QPushButton::event(event);
  }
  // Qt paints the button when its look may have changed (state, text,
  // hover, focus): the kept look is made again the next time it is needed.
  void paintEvent(QPaintEvent* event) override {
    if (!rendering_) stale_ = true;
    QPushButton::paintEvent(event);
  }
  // A press on a button is the button's own: it never reaches the form
  // underneath, so it never drags the window.
  void mousePressEvent(QMouseEvent* event) override {
    QPushButton::mousePressEvent(event);
    event->accept();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    QPushButton::mouseReleaseEvent(event);
    event->accept();
    // The platform asks for the menu when the right button comes up.
    if (event->button() == Qt::RightButton && rect().contains(event->position().toPoint())) {
      Popup(event->globalPosition().toPoint());
    }
  }
  // The platform's push buttons click on Enter as on Space, default or not,
  // and Shift+F10 asks for the menu as the Menu key does.
  void keyPressEvent(QKeyEvent* event) override {
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        mods == Qt::NoModifier) {
      event->accept();
      if (!event->isAutoRepeat()) click();
      return;
    }
    if (event->key() == Qt::Key_F10 && mods == Qt::ShiftModifier) {
      event->accept();
      Popup(mapToGlobal(rect().center()));
      return;
    }
    QPushButton::keyPressEvent(event);
  }
  // The focused button shows its focus frame however it got the focus, not
  // only after a Tab, so that a Space never clicks an unmarked button.
  void focusInEvent(QFocusEvent* event) override {
    window()->setAttribute(Qt::WA_KeyboardFocusChange);
    QPushButton::focusInEvent(event);
  }
  void contextMenuEvent(QContextMenuEvent* event) override {
    event->accept();
    if (event->reason() != QContextMenuEvent::Mouse) Popup(event->globalPos());
  }

 private:
  void Popup(QPoint at) {
    vcl::TWinControl* control = &control_;
    PostToControl(alive_, [control, at] { control->ContextPopup({at.x(), at.y()}); });
  }

  vcl::TWinControl& control_;
  std::shared_ptr<int> alive_;
  QImage look_;
  bool stale_ = true;
  bool rendering_ = false;
};

}  // namespace

const QImage* PaintedLook(QWidget& widget) {
  auto* button = dynamic_cast<ButtonWidget*>(&widget);
  return button != nullptr ? &button->Look() : nullptr;
}

TQtControl::TQtControl(TQtBackend&, vcl::TWinControl& control) : control_(control) {
  auto* button = new ButtonWidget(control, alive_);
  button_ = button;
  vcl::TWinControl* target = &control_;
  QObject::connect(button, &QPushButton::clicked, [alive = alive_, target] {
    PostToControl(alive, [target] { target->Click(); });
  });
  Sync();
}

TQtControl::~TQtControl() {
  // Null when the form's window (its Qt parent) has already deleted it.
  delete button_.data();
}

QWidget* TQtControl::FormWidget() const {
  vcl::TCustomForm* form = control_.Form();
  if (form == nullptr) return nullptr;
  auto* window = dynamic_cast<TQtWindow*>(form->NativeWindow());
  return window != nullptr ? window->Widget() : nullptr;
}

bool TQtControl::ShownOnForm() const {
  for (const vcl::TControl* c = &control_; c != nullptr; c = c->Parent()) {
    if (dynamic_cast<const vcl::TCustomForm*>(c) != nullptr) return true;
    if (!c->Visible()) return false;
  }
  return false;
}

void TQtControl::Sync() {
  if (!button_) return;
  QWidget* parent = FormWidget();
  if (parent == nullptr) return;  // never a window of its own
  if (button_->parentWidget() != parent) button_->setParent(parent);

  POINT origin = control_.FormOrigin();
  QRect bounds(origin.x, origin.y, control_.Width(), control_.Height());
  if (button_->geometry() != bounds) button_->setGeometry(bounds);
  QString text = QString::fromStdString(control_.Caption());
  if (button_->text() != text) button_->setText(text);
  // Standard push buttons draw their text in the system's button-text
  // colour, so the font's own colour is not used.
  QFont font = ToQFont(control_.Font());
  if (button_->font() != font) button_->setFont(font);
  QString tip = EffectiveShowHint(control_) ? ShortHint(control_.Hint()) : QString();
  if (button_->toolTip() != tip) button_->setToolTip(tip);
  // A screen reader names a button by its caption, without the "&" (Qt
  // strips it); a button with a glyph alone by its hint, shown or not.
  QString spoken = text.isEmpty() ? ShortHint(control_.Hint()).trimmed() : QString();
  if (button_->accessibleName() != spoken) button_->setAccessibleName(spoken);

  if (auto* bitBtn = dynamic_cast<vcl::TBitBtn*>(&control_)) {
    QIcon icon = GlyphToQIcon(bitBtn->Glyph()->Handle());
    button_->setIcon(icon);
    if (!icon.isNull())
      button_->setIconSize(QSize(bitBtn->Glyph()->Width(), bitBtn->Glyph()->Height()));
  }
  if (button_->isEnabled() != control_.Enabled()) button_->setEnabled(control_.Enabled());
  bool shown = ShownOnForm();
  if (button_->isVisibleTo(parent) != shown) button_->setVisible(shown);
}

}  // namespace qtbackend
