// The layer over the Qt backend, and a way to act on Qt's widgets while the
// program waits in one of its loops.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "platform/backend/qt/qt_backend.h"
#include "platform/backend/qt/qt_control.h"
#include "platform/backend/qt/qt_window.h"
#include "platform/vcl/application.h"

namespace qt_tests {

// The first visible top-level widget of type T, or null.
template <class T>
T* Shown() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* t = qobject_cast<T*>(w); t != nullptr && t->isVisible()) return t;
  }
  return nullptr;
}

inline QWidget* WidgetOf(vcl::TCustomForm* form) {
  auto* window = dynamic_cast<qtbackend::TQtWindow*>(form->NativeWindow());
  return window != nullptr ? window->Widget() : nullptr;
}

class QtBackendTest : public ::testing::Test {
 protected:
  // Runs `step` every 10 ms from Qt's event loop until it returns true. After
  // 10 s it fails the test and closes whatever waits, so nothing hangs.
  void Drive(std::function<bool()> step) {
    auto timer = std::make_unique<QTimer>();
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QTimer* t = timer.get();
    QObject::connect(t, &QTimer::timeout, [t, clock, step = std::move(step)] {
      if (step()) {
        t->stop();
      } else if (clock->elapsed() > 10000) {
        t->stop();
        ADD_FAILURE() << "the awaited widget state never came";
        CloseWhatWaits();
      }
    });
    t->start(10);
    timers_.push_back(std::move(timer));
  }

  std::vector<std::unique_ptr<QTimer>> timers_;
  vcl::TApplicationScope scope_{std::make_unique<qtbackend::TQtBackend>()};

 private:
  // Ends whatever loop the program waits in: the menu, the dialog, the run.
  static void CloseWhatWaits() {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    vcl::Application->Terminate();
  }
  // Past 30 s a test has hung where no Drive step watches (one that took its
  // step but left the program waiting): it fails, and whatever waits is
  // closed, every second, until the test ends.
  static std::unique_ptr<QTimer> Watchdog() {
    auto timer = std::make_unique<QTimer>();
    QTimer* t = timer.get();
    QObject::connect(t, &QTimer::timeout, [t] {
      if (t->interval() != 1000) ADD_FAILURE() << "the test hung: what waits is closed";
      t->setInterval(1000);
      CloseWhatWaits();
    });
    timer->start(30000);
    return timer;
  }
  std::unique_ptr<QTimer> watchdog_ = Watchdog();
};

}  // namespace qt_tests
