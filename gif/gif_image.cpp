// Construction, destruction and the clear operations of TGIFImage.
#include "gif/gif_image.h"

#include <algorithm>

#include "platform/vcl/forms.h"

TGIFImage::TGIFImage(vcl::TComponent* owner) : vcl::TGraphicControl(owner) {
  SetBounds(Left(), Top(), kDefaultSize, kDefaultSize);
  FEmpty = true;
  auto style = ControlStyle();
  // An empty control covers nothing, so the parent has to paint beneath it.
  style.Exclude(vcl::csOpaque);
  SetControlStyle(style);
  FSpeed = 100;
  FVisible = true;
  FTimer = vcl::Create<vcl::TTimer>(this);
  FTimer->SetEnabled(false);
  FTimer->OnTimer = [this](vcl::TObject* sender) { TimerTick(sender); };
  FStream = std::make_unique<vcl::TMemoryStream>();
}

TGIFImage::~TGIFImage() {
  // The timer goes first, so that no tick can reach the frames and buffers released after it.
  vcl::Free(FTimer);
  FTimer = nullptr;
  FreeFrames();
  FStream.reset();
  FBuffers.Release();
}

void TGIFImage::FreeFrames() {
  // Last slot first; each frame goes before its cell.
  for (int k = FFrameCount; k >= 1; --k) {
    auto& cell = FFrames[k - 1];
    if (cell) cell->Frame.reset();
    cell.reset();
  }
}

TFrame* TGIFImage::Frame(int k) const {
  if (k < 1 || k > FFrameCount || !FFrames[k - 1]) return nullptr;
  return FFrames[k - 1]->Frame.get();
}

// Resets the playback state but keeps the file name and the composite buffers, which Clear drops
// as well.
void TGIFImage::ClearFrames() {
  FEmpty = true;
  FTimer->SetEnabled(false);
  // Must run before FFrameCount is zeroed, since its loop starts from that count.
  FreeFrames();
  FStream->SetPosition(0);
  FFrameCount = 0;
  FCurrentFrame = 1;
  FLoopCount = 1;
  FIteration = 1;
  FSkipDispose = true;
  FColorBits = 0;
  FTransparent = false;
}

void TGIFImage::Clear() {
  ClearFrames();
  FFileName.clear();
  FBuffers.Release();
  auto style = ControlStyle();
  style.Exclude(vcl::csOpaque);
  SetControlStyle(style);
  Invalidate();
}

void TGIFImage::Changing() {
  if (FOnChanging) FOnChanging(this);
}

void TGIFImage::Change() {
  if (FOnChange) FOnChange(this);
}

// A delay of 50 at speed 200 gives 25 ms. A delay of 0, or a quotient truncated to 0, becomes 1,
// which is also the answer when there is no frame k.
int TGIFImage::FrameInterval(int k) const {
  const TFrame* frame = Frame(k);
  if (frame == nullptr) return 1;
  // 32-bit signed arithmetic, truncating; a delay is at most 655350 ms.
  std::int32_t interval = frame->FDelay * 100 / std::max(FSpeed, 1);
  return std::max<std::int32_t>(interval, 1);
}
