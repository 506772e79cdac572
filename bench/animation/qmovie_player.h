// Qt's own GIF player: a QMovie driving a QLabel on the offscreen platform,
// stepped with jumpToNextFrame, the label rendered into an image each frame.
#pragma once

#include <memory>
#include <string>

namespace animation_bench {

class QMoviePlayer {
 public:
  // Stretched: a 103 x 70 label with scaled contents; otherwise the label
  // has the movie's frame size. cacheAll: QMovie keeps every decoded frame.
  QMoviePlayer(const std::string& path, bool stretched, bool cacheAll);
  ~QMoviePlayer();
  bool Loaded() const;
  int Frames() const;
  void ShowNextFrame();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The QApplication of the run, on the offscreen platform.
class QtScope {
 public:
  QtScope();
  ~QtScope();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace animation_bench
