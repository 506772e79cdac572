// Records what the control shows around each OnChanging and OnChange, and
// the animation state at that moment.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/gif_control/control_harness.h"

namespace gif_test {

// The picture as letters: k black, r red, g green, b blue, w white, '.' clear.
std::string Letters(const Raster& r);

struct Event {
  bool change = false;  // false: OnChanging
  std::uint64_t time = 0;
  std::string picture;  // the composite
  std::string screen;   // the form's surface over the picture's rectangle
  int current = 0;
  int iteration = 0;
  unsigned interval = 0;
  bool enabled = false;
  friend bool operator==(const Event&, const Event&) = default;
};
std::ostream& operator<<(std::ostream& out, const Event& e);

class Recorder {
 public:
  explicit Recorder(Harness& h);
  std::vector<Event> events;
  // Only the OnChange events, and how many events of each kind.
  std::vector<Event> Changes() const;
  int Count(bool change) const;
  void Clear() { events.clear(); }

 private:
  void Record(bool change);
  Harness& h_;
};

// The 3 × 1 animation the timing tests play: frame k is one pixel at x = k - 1
// in red, green, blue, each disposed to background, delays 30, 50, 70 ms.
GifRecipe ThreeFrames(std::optional<int> loopCount);

}  // namespace gif_test
