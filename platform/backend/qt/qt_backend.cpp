#include "platform/backend/qt/qt_backend.h"

#include <QApplication>
#include <QScreen>
#include <QSettings>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>

#include "platform/backend/qt/idle_memory.h"
#include "platform/backend/qt/qt_control.h"
#include "platform/backend/qt/pixel_icon.h"
#include "platform/backend/qt/qt_convert.h"
#include "platform/backend/qt/qt_palette.h"
#include "platform/backend/qt/qt_window.h"
#include "platform/backend/qt/session_end.h"
#include "platform/backend/qt/session_participant.h"
#include "platform/backend/qt/x11_window_state.h"

namespace qtbackend {
namespace {
// Long enough after a menu or dialog for the command it ran to be done (a
// load holds the loop, so the release waits for it anyway), short enough
// that what the user sees is the settled program.
constexpr int kReleaseDelayMs = 1000;
// The program reads no command line: Qt gets only the program's name.
int argc = 1;
char programName[] = "vantorel";
char* argv[] = {programName, nullptr};
}  // namespace

TQtBackend::TQtBackend()
    : app_(QApplication::instance() == nullptr ? std::make_unique<QApplication>(argc, argv)
                                               : nullptr),
      wake_(std::make_unique<QTimer>()),
      release_(std::make_unique<QTimer>()),
      sessionEnd_(std::make_unique<TSessionEnd>()),
      participant_(std::make_unique<TSessionParticipant>()),
      start_(std::chrono::steady_clock::now()) {
  QGuiApplication::setDesktopFileName(QStringLiteral("vantorel"));
  // The layer ends the program when its main form closes.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  // The program keeps no settings, and Qt's own file dialog would store its
  // last folder, history and column widths in the user's configuration.
  for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
    QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
  }
  wake_->setSingleShot(true);
  wake_->setTimerType(Qt::PreciseTimer);
  release_->setSingleShot(true);
  release_->setInterval(kReleaseDelayMs);
  QObject::connect(release_.get(), &QTimer::timeout, [] { ReturnIdleMemory(); });
  // Qt's own dialog paints through its thread pool; its threads are gone by
  // the release instead of staying half a minute.
  QThreadPool::globalInstance()->setExpiryTimeout(kReleaseDelayMs / 2);
  TakeDesktopColors();
}

TQtBackend::~TQtBackend() {
  participant_.reset();
  sessionEnd_.reset();
  release_.reset();
  wake_.reset();
  app_.reset();
}

std::uint64_t TQtBackend::NowMs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - start_)
                                        .count());
}

void TQtBackend::PumpEvents() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TQtBackend::WaitForEvents(std::optional<std::uint64_t> untilMs) {
  if (untilMs) {
    std::uint64_t now = NowMs();
    if (*untilMs <= now) {
      PumpEvents();
      return;
    }
    // The wake-up is an event too, so the wait ends at the timer's moment.
    wake_->start(static_cast<int>(std::min<std::uint64_t>(*untilMs - now, 1u << 30)));
  }
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  wake_->stop();
}

vcl::TSize TQtBackend::ScreenSize() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return {};
  QRect whole = screen->geometry();
  return {whole.width(), whole.height()};
}

std::unique_ptr<vcl::TNativeWindow> TQtBackend::CreateWindow(vcl::TCustomForm& form) {
  return std::make_unique<TQtWindow>(*this, form);
}

std::unique_ptr<vcl::TNativeControl> TQtBackend::CreateControl(vcl::TWinControl& control) {
  return std::make_unique<TQtControl>(*this, control);
}

void TQtBackend::HideApplicationWindow() {
  applicationHidden_ = true;
  for (TQtWindow* window : windows_) window->MarkSkipTaskbar();
}

void TQtBackend::PrepareTopLevel(QWidget& widget) {
  if (applicationHidden_) MarkSkipTaskbar(widget);
}

void TQtBackend::StartWindowMove(vcl::TCustomForm& form, POINT screen) {
  if (auto* window = dynamic_cast<TQtWindow*>(form.NativeWindow())) window->StartMove(screen);
}

bool TQtBackend::ExitWindows(unsigned flags) {
  return sessionEnd_->Request(flags);
}

void TQtBackend::SetApplicationIcon(const vcl::TIcon& icon) {
  QApplication::setWindowIcon(ToQIcon(icon));
}

void TQtBackend::ReturnActivation(QWidget* to, const QWidget& closed) {
  if (to == nullptr || to == &closed || !to->isVisible() || !to->isEnabled()) return;
  const QWidget* active = QApplication::activeWindow();
  if (active != nullptr && active != &closed && active->isVisible()) return;
  to->activateWindow();
}

void TQtBackend::AddWindow(TQtWindow* window) {
  windows_.push_back(window);
}

void TQtBackend::HoldIdleRelease() {
  ++holds_;
  release_->stop();
}

void TQtBackend::ReleaseWhenIdle() {
  // A box closed under the file dialog leaves the release held until the
  // dialog closes too.
  if (holds_ > 0 && --holds_ == 0) release_->start();
}

bool TQtBackend::IdleReleasePending() const {
  return release_->isActive();
}

void TQtBackend::RemoveWindow(TQtWindow* window) {
  windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
}

}  // namespace qtbackend
