/*
 * Steps a QMovie by hand and paints its label into an image, so neither an event loop nor the
 * movie's timer takes part. A QtScope must be alive first, because a QLabel needs a QApplication.
 */
#include "bench/animation/qmovie_player.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMovie>

namespace animation_bench {

// QApplication keeps references to argc and argv, so they live beside it; app comes last and is
// therefore destroyed first.
struct QtScope::State {
  int argc = 1;
  char name[16] = "animation_bench";
  char* argv[2] = {name, nullptr};
  std::unique_ptr<QApplication> app;
};

QtScope::QtScope() : state_(std::make_unique<State>()) {
  // Must precede the QApplication, which picks its platform plugin while being constructed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  state_->app = std::make_unique<QApplication>(state_->argc, state_->argv);
}

QtScope::~QtScope() = default;

struct QMoviePlayer::State {
  QMovie movie;
  QLabel label;
  QImage surface;
};

QMoviePlayer::QMoviePlayer(const std::string& path, bool stretched, bool cacheAll)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.movie.setFileName(QString::fromStdString(path));
  s.movie.setCacheMode(cacheAll ? QMovie::CacheAll : QMovie::CacheNone);
  s.label.setMovie(&s.movie);
  // frameRect needs a current frame, so the first is decoded before the size is taken.
  s.movie.jumpToFrame(0);
  const QSize size = stretched ? QSize(103, 70) : s.movie.frameRect().size();
  s.label.setScaledContents(stretched);
  s.label.setContentsMargins(0, 0, 0, 0);
  s.label.resize(size);
  s.surface = QImage(size, QImage::Format_RGB32);
  s.surface.fill(Qt::black);
}

QMoviePlayer::~QMoviePlayer() = default;

bool QMoviePlayer::Loaded() const {
  return state_->movie.isValid() && state_->movie.frameCount() != 0;
}

int QMoviePlayer::Frames() const {
  return state_->movie.frameCount();
}

void QMoviePlayer::ShowNextFrame() {
  State& s = *state_;
  // At the end the movie is rewound, as the control wraps to frame 1.
  if (!s.movie.jumpToNextFrame()) s.movie.jumpToFrame(0);
  s.label.render(&s.surface);
}

}  // namespace animation_bench
