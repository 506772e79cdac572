// The program's two windows on the Qt backend: frameless windows in their
// places presenting their surfaces, the button with its glyph and hint, the
// bar's buttons, and the modal bar blocking the GIF window's input.
#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>

#include "platform/user32/user32.h"
#include "shell/glyphs.h"
#include "shell/program.h"
#include "shell/restar.h"
#include "shell/unit2.h"
#include "tests/qt_backend/qt_fixture.h"

namespace qt_tests {
namespace {

using vcl::Application;

QPushButton* ButtonOf(vcl::TWinControl* control) {
  auto* native = dynamic_cast<qtbackend::TQtControl*>(control->Native());
  return native != nullptr ? native->Button() : nullptr;
}

TEST_F(QtBackendTest, GifWindowIsAFramelessWindowShowingItsSurfaceAndButton) {
  CreateProgram();
  Form2->Show();
  Application->ProcessMessages();
  QWidget* window = WidgetOf(Form2);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->geometry(), QRect(0, 667, 104, 71));
  EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(window->windowTitle(), "Form2");

  QImage shown = window->grab().toImage();
  EXPECT_EQ(shown.pixel(2, 2) & 0xFFFFFF, 0x008080u);     // the empty control: background
  EXPECT_EQ(shown.pixel(103, 70) & 0xFFFFFF, 0x008080u);  // the strip it leaves

  QPushButton* button = ButtonOf(Form2->BitBtn1);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->parentWidget(), window);
  EXPECT_EQ(button->geometry(), QRect(33, 45, 28, 22));
  EXPECT_TRUE(button->text().isEmpty());
  EXPECT_EQ(button->toolTip(), "Right Click This Button ");
  QImage glyph = button->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(glyph.size(), QSize(16, 16));
  EXPECT_EQ(qAlpha(glyph.pixel(0, 15)), 0);  // silver, the bottom-left colour
  int blue = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) blue += glyph.pixel(x, y) == 0xFF0000FFu;
  EXPECT_GT(blue, 5);
}

// A press and a release of the left button at the widget's centre.
void ClickAtCentre(QWidget* widget) {
  const QPointF at = QRectF(widget->rect()).center();
  const QPointF global = widget->mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QApplication::sendEvent(widget, &release);
}

TEST_F(QtBackendTest, ShutdownBarIsModalOverAGifWindowThatKeepsItsLook) {
  // As main() does.
  dynamic_cast<qtbackend::TQtBackend&>(*Application->Backend())
      .SetApplicationIcon(shell::ToIcon(shell::ApplicationIconArt()));
  CreateProgram();
  Form2->Show();
  Application->ProcessMessages();
  QPushButton* gifButton = ButtonOf(Form2->BitBtn1);
  // Compared without the focus frame, which goes with the focus to the bar.
  gifButton->clearFocus();
  const QImage lookBefore = gifButton->grab().toImage();
  bool gifEnabledMeanwhile = true, buttonEnabledMeanwhile = false;
  QImage lookMeanwhile;
  int clicksMeanwhile = 0;
  QRect barPlace;
  std::vector<std::string> captions;
  std::vector<int> fontSizes;
  Drive([&] {
    QWidget* bar = WidgetOf(Form1);
    if (bar == nullptr || !bar->isVisible()) return false;
    gifEnabledMeanwhile = Form2->Enabled();
    buttonEnabledMeanwhile = gifButton->isEnabled() && WidgetOf(Form2)->isEnabled();
    lookMeanwhile = gifButton->grab().toImage();
    // Input to the GIF window's button is blocked.
    auto click = Form2->BitBtn1->OnClick;
    Form2->BitBtn1->OnClick = [&](vcl::TObject*) { ++clicksMeanwhile; };
    ClickAtCentre(gifButton);
    Application->ProcessMessages();
    Form2->BitBtn1->OnClick = click;
    barPlace = bar->geometry();
    for (vcl::TButton* b : {Form1->Button1, Form1->Button3, Form1->Button4, Form1->Button2}) {
      captions.push_back(ButtonOf(b)->text().toStdString());
      fontSizes.push_back(ButtonOf(b)->font().pixelSize());
    }
    Form1->Button1->Click();  // X
    return true;
  });
  Form2->BitBtn1->Click();
  EXPECT_FALSE(gifEnabledMeanwhile);
  EXPECT_EQ(clicksMeanwhile, 0);
  // Not drawn greyed: the owner window is disabled, its controls are not.
  EXPECT_TRUE(buttonEnabledMeanwhile);
  EXPECT_EQ(lookMeanwhile, lookBefore);
  EXPECT_EQ(barPlace, QRect(506, 689, 268, 49));
  EXPECT_EQ(captions, (std::vector<std::string>{"X", "&LogOff", "Re&boot", "&Shutdown"}));
  EXPECT_EQ(fontSizes, (std::vector<int>{13, 13, 13, 13}));
  EXPECT_FALSE(WidgetOf(Form1)->isVisible());
  EXPECT_TRUE(Form2->Enabled());
  // Input reaches the button again.
  int clicksAfter = 0;
  Form2->BitBtn1->OnClick = [&](vcl::TObject*) { ++clicksAfter; };
  ClickAtCentre(gifButton);
  Application->ProcessMessages();
  EXPECT_EQ(clicksAfter, 1);
  // The bar has its own icon, a red power sign; the GIF window the program's.
  QImage icon = WidgetOf(Form1)->windowIcon().pixmap(32, 32).toImage();
  EXPECT_EQ(icon.pixel(15, 4), 0xFFFF0000u);
  EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
  QImage program = WidgetOf(Form2)->windowIcon().pixmap(32, 32).toImage();
  EXPECT_EQ(program.pixel(10, 8), 0xFF0000FFu);  // its sky
}

TEST_F(QtBackendTest, ScreenIsThePrimaryScreensWholeSize) {
  EXPECT_EQ(vcl::Screen->Width(), 1024);
  EXPECT_EQ(vcl::Screen->Height(), 768);
}

// The session manager's "die" reaches the application as Qt's Quit event:
// the layer's loops end, so the program returns from Run with status 0.
TEST_F(QtBackendTest, TheSessionsEndEndsTheProgramsLoop) {
  ASSERT_FALSE(Application->Terminated());
  QEvent quit(QEvent::Quit);
  EXPECT_TRUE(QCoreApplication::sendEvent(QCoreApplication::instance(), &quit));
  EXPECT_TRUE(Application->Terminated());
}

// The tests run with no system bus at all: every request simply fails.
TEST_F(QtBackendTest, SessionEndFailsQuietlyWithoutASystemBus) {
  for (UINT flags : {EWX_LOGOFF, EWX_SHUTDOWN, EWX_REBOOT}) {
    EXPECT_FALSE(ExitWindowsEx(flags, 0)) << flags;
  }
}

}  // namespace
}  // namespace qt_tests
