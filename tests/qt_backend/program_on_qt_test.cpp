// The program's two windows on the Qt backend: frameless windows in their
// places presenting their surfaces, the button with its glyph and hint, the
// bar's buttons, and the modal bar blocking the GIF window's input.
#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>

#include "platform/backend/qt/pixel_icon.h"
#include "platform/user32/user32.h"
#include "shell/glyphs.h"
#include "shell/pixel_art.h"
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
  // What a screen reader says for it: the hint, as it has no caption.
  QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(button);
  ASSERT_NE(spoken, nullptr);
  EXPECT_EQ(spoken->role(), QAccessible::Button);
  EXPECT_EQ(spoken->text(QAccessible::Name), "Right Click This Button");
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
      .SetApplicationIcon(shell::ApplicationIcon());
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
  std::vector<std::string> captions, spokenNames;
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
      spokenNames.push_back(QAccessible::queryAccessibleInterface(ButtonOf(b))
                                ->text(QAccessible::Name)
                                .toStdString());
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
  EXPECT_EQ(spokenNames, (std::vector<std::string>{"X", "LogOff", "Reboot", "Shutdown"}));
  EXPECT_EQ(fontSizes, (std::vector<int>{13, 13, 13, 13}));
  EXPECT_FALSE(WidgetOf(Form1)->isVisible());
  EXPECT_TRUE(Form2->Enabled());
  // Input reaches the button again.
  int clicksAfter = 0;
  Form2->BitBtn1->OnClick = [&](vcl::TObject*) { ++clicksAfter; };
  ClickAtCentre(gifButton);
  Application->ProcessMessages();
  EXPECT_EQ(clicksAfter, 1);
}

// How many pixels of `image` differ from `art` with each art pixel a square
// of image pixels.
int PixelsOffArt(const QImage& picture, const shell::TPixelArt& art) {
  const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
  if (image.width() % art.width != 0 || image.width() / art.width != image.height() / art.height)
    return image.width() * image.height();
  const int k = image.width() / art.width;
  const std::vector<std::uint32_t> wanted = shell::ToArgb(art);
  int off = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      off += image.pixel(x, y) != wanted[(y / k) * art.width + x / k];
  return off;
}

// Each window offers the window manager its own picture at 16, 32, 48 and 64
// pixels, each size a whole multiple of a drawn size, and at twice as many
// device pixels on a desktop at scale 2: the bar its red power sign, the
// GIF window the program's framed landscape.
TEST_F(QtBackendTest, WindowIconsOfferTheirArtAtWholeMultiples) {
  dynamic_cast<qtbackend::TQtBackend&>(*Application->Backend())
      .SetApplicationIcon(shell::ApplicationIcon());
  CreateProgram();
  struct Case {
    vcl::TCustomForm* form;
    shell::TPixelArt small, large;
  };
  for (const Case& c :
       {Case{Form2, shell::ApplicationIconSmallArt(), shell::ApplicationIconArt()},
        Case{Form1, shell::ShutdownBarIconSmallArt(), shell::ShutdownBarIconArt()}}) {
    SCOPED_TRACE(c.form->Name());
    const QIcon icon = WidgetOf(c.form)->windowIcon();
    EXPECT_EQ(icon.availableSizes(), qtbackend::kWindowIconSizes);
    for (int size : {16, 32, 48, 64}) {
      const QPixmap shown = icon.pixmap(QSize(size, size), 1.0);
      ASSERT_EQ(shown.size(), QSize(size, size));
      EXPECT_EQ(PixelsOffArt(shown.toImage(), size % 32 == 0 ? c.large : c.small), 0) << size;
      const QPixmap twice = icon.pixmap(QSize(size, size), 2.0);
      ASSERT_EQ(twice.size(), QSize(2 * size, 2 * size));
      EXPECT_EQ(PixelsOffArt(twice.toImage(), c.large), 0) << size << " at scale 2";
    }
  }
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
