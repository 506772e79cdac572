// TTimer and TBevel.
#pragma once

#include <cstdint>

#include "platform/vcl/controls.h"

namespace vcl {

// A periodic message-based timer. Intervals below 10 ms run at 10 ms.
// Setting Interval or Enabled to a new value restarts the period from that
// moment; setting the value it already has changes nothing.
class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* owner);
  ~TTimer() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  unsigned Interval() const { return interval_; }
  void SetInterval(unsigned interval);
  TNotifyEvent OnTimer;

  // --- used by the message loop ---
  // Not while its own handler runs: ticks never overlap, even when the
  // handler runs a nested loop.
  bool Running() const { return enabled_ && interval_ > 0 && OnTimer != nullptr && !firing_; }
  std::uint64_t Due() const { return due_; }
  void Fire();

  static constexpr unsigned kMinimumInterval = 10;

 private:
  void Restart();
  bool enabled_ = true;
  bool firing_ = false;
  bool* freedWhileFiring_ = nullptr;  // set while the handler runs
  unsigned interval_ = 1000;
  std::uint64_t due_ = 0;
};

enum class TBevelShape {
  bsBox,
  bsFrame,
  bsTopLine,
  bsBottomLine,
  bsLeftLine,
  bsRightLine,
  bsSpacer
};
enum class TBevelStyle { bsLowered, bsRaised };

class TBevel : public TGraphicControl {
 public:
  explicit TBevel(TComponent* owner);
  TBevelShape Shape() const { return shape_; }
  void SetShape(TBevelShape shape);
  TBevelStyle Style() const { return bevelStyle_; }
  void SetStyle(TBevelStyle style);

 protected:
  void Paint() override;

 private:
  TBevelShape shape_ = TBevelShape::bsBox;
  TBevelStyle bevelStyle_ = TBevelStyle::bsLowered;
};

}  // namespace vcl
