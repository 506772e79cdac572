// Animation: the timer tick and the properties that steer it.
#include "gif/gif_image.h"

namespace {
// FIteration starts at 1, so it exceeds FLoopCount only after that many full passes; a count of 0
// sets no limit.
bool RunOutOfPasses(const TGIFImage& g) {
  return g.FLoopCount > 0 && g.FIteration > g.FLoopCount;
}
}  // namespace

void TGIFImage::TimerTick(vcl::TObject*) {
  if (FGrabBackground || FEmpty) return;
  Changing();
  // ClearFrames sets this flag; the first tick then leaves the composite as it stands and only
  // starts the frame's delay.
  if (FSkipDispose) {
    FSkipDispose = false;
  } else {
    int previous = FCurrentFrame - 1;
    // Frame 1 follows the last one: of 5 frames, current 1 gives previous 0, hence 5.
    if (previous <= 0) previous = FFrameCount;
    DisposeFrame(previous);
    DrawCurrentFrame();
    Repaint();
  }
  FTimer->SetInterval(static_cast<unsigned>(FrameInterval(FCurrentFrame)));
  ++FCurrentFrame;
  // With FLoopCount 2, the end of the second pass makes FIteration 3 and stops the timer, leaving
  // FCurrentFrame one past the last frame.
  if (!FLoop && FLoopCount > 0 && FCurrentFrame > FFrameCount) {
    ++FIteration;
    if (FIteration > FLoopCount) {
      FTimer->SetEnabled(false);
      Change();
      return;
    }
  }
  if (FCurrentFrame > FFrameCount || FCurrentFrame <= 0) FCurrentFrame = 1;
  Change();
}

void TGIFImage::SetAnimate(bool value) {
  if (value == FAnimate) return;
  FAnimate = value;
  FIteration = 1;
  if (value && FFrameCount > 1)
    FTimer->SetInterval(static_cast<unsigned>(FrameInterval(FCurrentFrame)));
  FTimer->SetEnabled(value && FMultiFrame && !FEmpty);
  if (!value && FCurrentFrame > 1) {
    DisposeFrame(FCurrentFrame - 1);
    FCurrentFrame = 1;
    DrawCurrentFrame();
    Invalidate();
  }
}

void TGIFImage::SetCurrentFrame(int value) {
  if (value == FCurrentFrame) return;
  if (FFrameCount <= 0 || value < 1 || value > FFrameCount) {
    FStatus = gsFrameRange;
    return;
  }
  Changing();
  DisposeFrame(FCurrentFrame);
  FCurrentFrame = value;
  DrawCurrentFrame();
  Repaint();
  Change();
}

void TGIFImage::SetLoop(bool value) {
  if (value == FLoop) return;
  FLoop = value;
  if (!value) return;
  if (FFrameCount > 0 && RunOutOfPasses(*this)) {
    FCurrentFrame = 1;
    // Without this reset WMPaint would find the passes used up and disable the timer again.
    FIteration = 1;
    if (FAnimate && FFrameCount > 1) FTimer->SetInterval(static_cast<unsigned>(FrameInterval(1)));
    FTimer->SetEnabled(FAnimate && FMultiFrame);
  }
}

void TGIFImage::SetSpeed(int value) {
  if (value == FSpeed) return;
  FSpeed = value < 1 ? 1 : value;
  // The short interval brings on the next tick, which then sets the interval from the new speed.
  if (FFrameCount > 1 && FAnimate) FTimer->SetInterval(1);
}
