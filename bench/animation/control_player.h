// Our side of the animation benchmark: a TGIFImage on a headless form,
// stepped one timer tick at a time (dispose, draw, repaint to the form's
// surface, then the idle step that hands the painted rectangle over).
#pragma once

#include <memory>
#include <string>

namespace animation_bench {

class ControlPlayer {
 public:
  // Stretched: a 103 x 70 control on a 104 x 71 form, as in the gadget;
  // otherwise the control takes the picture's own size.
  ControlPlayer(const std::string& path, bool stretched);
  ~ControlPlayer();
  bool Loaded() const;
  int Frames() const;
  void ShowNextFrame();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// One application over the headless backend for the whole run.
class HeadlessScope {
 public:
  HeadlessScope();
  ~HeadlessScope();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace animation_bench
