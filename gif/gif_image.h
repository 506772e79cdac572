// TGIFImage: the graphic control that shows a GIF picture and animates it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "gif/control_buffers.h"
#include "gif/encode_state.h"
#include "gif/frame.h"
#include "gif/gif_encode_info.h"
#include "gif/gif_format.h"
#include "gif/gif_status.h"
#include "platform/gdi/cell_pool.h"
#include "platform/gdi/gdi.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/streams.h"

// A cell of the frame table: holds the frame of one slot.
struct TFrameCell {
  std::unique_ptr<TFrame> Frame;
  // From a pool: a load makes up to 256.
  static void* operator new(std::size_t) { return gdi::PoolOf<TFrameCell>::Allocate(); }
  static void operator delete(void* p) noexcept { gdi::PoolOf<TFrameCell>::Free(p); }
};

class TGIFImage : public vcl::TGraphicControl {
 public:
  explicit TGIFImage(vcl::TComponent* owner);
  ~TGIFImage() override;

  void Repaint() override;
  virtual bool ParseStream();
  virtual bool EncodeGIF(TGIFEncodeInfo& info);
  virtual void Changing();
  virtual void Change();
  void WMPaint(vcl::TWMPaint& message) override;
  void TimerTick(vcl::TObject* sender);

  bool LoadFromFile(const std::string& fileName);
  void ClearFrames();
  void Clear();
  void DrawCurrentFrame();
  void DisposeFrame(int index);

  // Frame k (1-based) of the table; null outside 1..FFrameCount.
  TFrame* Frame(int k) const;

  // --- published properties ---
  bool Animate() const { return FAnimate; }
  void SetAnimate(bool value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool value);
  bool Center() const { return FCenter; }
  void SetCenter(bool value);
  int CurrentFrame() const { return FCurrentFrame; }
  void SetCurrentFrame(int value);
  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& value);
  bool Loop() const { return FLoop; }
  void SetLoop(bool value);
  int Speed() const { return FSpeed; }
  void SetSpeed(int value);
  bool Stretch() const { return FStretch; }
  void SetStretch(bool value);
  bool Tile() const { return FTile; }
  void SetTile(bool value);
  // The control's own visibility: off, nothing is painted; the inherited
  // visibility stays on.
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  const vcl::TNotifyEvent& OnChanging() const { return FOnChanging; }
  void SetOnChanging(vcl::TNotifyEvent handler) { FOnChanging = std::move(handler); }
  const vcl::TNotifyEvent& OnChange() const { return FOnChange; }
  void SetOnChange(vcl::TNotifyEvent handler) { FOnChange = std::move(handler); }

  static constexpr int kDefaultSize = 105;
  static constexpr int kMaxFrames = gif::kMaxFrames;

  // The interval of frame k: FDelay × 100 div FSpeed, at least 1 ms.
  int FrameInterval(int k) const;

  // --- state, in declaration order (tests and tools read it) ---
  bool FMultiFrame = false;
  bool FAnimate = false;
  bool FAutoSize = false;
  bool FCenter = false;
  std::int32_t FCurrentFrame = 0;
  bool FEmpty = false;
  std::string FFileName;
  std::int32_t FImageWidth = 0;
  std::int32_t FImageHeight = 0;
  bool FLoop = false;
  std::int32_t FFrameCount = 0;
  std::int32_t FLoopCount = 0;
  std::int32_t FSpeed = 0;
  bool FStretch = false;
  bool FTile = false;
  bool FTransparent = false;
  bool FVisible = false;
  vcl::TNotifyEvent FOnChanging;
  vcl::TNotifyEvent FOnChange;
  HDC FCanvasDC = 0;
  // The image, mask and background buffers and what painting keeps between
  // paints, in one owner (gif/control_buffers.h); the fields after it name
  // what it holds.
  TControlBuffers FBuffers;
  TOffscreenBuffer& FImageDC = FBuffers.Image;
  TOffscreenBuffer& FMaskDC = FBuffers.Mask;
  TOffscreenBuffer& FBackDC = FBuffers.Back;
  std::int32_t& FBackWidth = FBuffers.BackWidth;
  std::int32_t& FBackHeight = FBuffers.BackHeight;
  std::int32_t FColorBits = 0;
  std::array<std::uint8_t, 768> FGlobalPalette{};
  // Slot k is FFrames[k - 1].
  std::array<std::unique_ptr<TFrameCell>, kMaxFrames> FFrames;
  std::int32_t FIteration = 0;
  bool FSkipDispose = false;
  bool FGrabBackground = false;
  bool FStretching = false;
  std::unique_ptr<vcl::TMemoryStream> FStream;
  vcl::TTimer* FTimer = nullptr;  // owned by the control as its component
  std::uint8_t FStatus = gsOk;

 protected:
  void Paint() override;

 public:
  // The writer's steps: one comment extension; a bitmap's pixels into the
  // state's palette and index buffer of frame state.CurFrame.
  void WriteComment(const std::string& text);
  bool ReadFrameBits(gif::TGIFEncodeState& state, vcl::TBitmap& bitmap, bool interlaced,
                     vcl::TColor transparentColor);

 private:
  // Whether the picture covers the control's whole rectangle, so that the
  // parent need not paint under it; the load and WM_PAINT both decide by it,
  // the load once FEmpty is cleared.
  bool Opaque() const;
  // csOpaque in ControlStyle exactly when Opaque(); returns that.
  bool ApplyOpaqueness();
  void PaintTransparent(int width, int height);
  void PaintOpaque(int width, int height);
  void ComposeTransparent(int x, int y, int w, int h, int mode);
  // Whether the logical image stretched to width x height shrinks along an
  // axis; the stretch mode that then shows it: HALFTONE (each pixel the
  // mean of its area, on both axes) shrunk, COLORONCOLOR (one source pixel)
  // enlarged on both.
  bool Shrunk(int width, int height) const;
  int StretchModeFor(int width, int height) const;

  // Before frame `index` (disposal 3) is drawn: what lies under it, kept for
  // its disposal.
  void SaveUnder(int index);

  void FreeFrames();
  // The load's image and mask buffers for the logical image, and the
  // display state that depends on its size.
  void MakeComposite();
};
