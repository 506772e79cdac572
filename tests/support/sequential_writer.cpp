#include "tests/support/sequential_writer.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "gif/encode_state.h"
#include "gif/gif_credit.h"
#include "gif/gif_writer_items.h"
#include "gif/lzw_encoder.h"
#include "platform/gdi/memory_budget.h"
#include "platform/vcl/sysutils.h"

namespace testing_support {

namespace {

using gif_writer::TColorTable;
using gif_writer::TStreamSink;

// A frame's index buffer is made when the frame is first read. Frames read
// only in the second pass take over the buffer of the frame encoded before
// them, so an animation with a table per frame keeps one buffer warm. Each
// buffer is held against the memory bound while it lives: with one palette
// every frame's does at once.
class TIndexBuffers {
 public:
  explicit TIndexBuffers(gif::TGIFEncodeState& state) : state_(state) {}
  void Take(int k) {
    std::vector<std::uint8_t>& buf = state_.IndexBufs[k];
    if (buf.size() == state_.IndexSizes[k]) return;
    if (buf.empty()) {
      buf.swap(spare_);
      reserved_[static_cast<std::size_t>(k)] = std::move(spareReserved_);
    }
    if (!reserved_[static_cast<std::size_t>(k)].Reserve(state_.IndexSizes[k]))
      throw vcl::EOutOfMemory();
    buf.assign(state_.IndexSizes[k], 0);
  }
  void GiveBack(int k) {
    spare_.swap(state_.IndexBufs[k]);
    spareReserved_ = std::move(reserved_[static_cast<std::size_t>(k)]);
  }

 private:
  gif::TGIFEncodeState& state_;
  std::vector<std::uint8_t> spare_;
  std::array<gdi::TReservation, gif::kMaxFrames + 1> reserved_;
  gdi::TReservation spareReserved_;
};

// The first pass: with one palette every frame is read into it, else only
// the first. False when a frame cannot be read; a palette that overflows
// after the first frame turns into one palette per frame instead.
bool ReadFirstPass(TGIFImage& image, TGIFEncodeInfo& info, gif::TGIFEncodeState& state,
                   TIndexBuffers& buffers) {
  for (int k = 1; k <= info.FrameCount; ++k) {
    const TGIFEncodeFrame& f = *info.Frames[static_cast<std::size_t>(k - 1)];
    state.IndexSizes[k] =
        static_cast<std::size_t>(f.Bitmap->Width()) * static_cast<std::size_t>(f.Bitmap->Height());
    state.CurFrame = k;
    if (info.OnePalette || k == 1) {
      buffers.Take(k);
      if (!image.ReadFrameBits(state, *f.Bitmap, f.Interlaced, f.TransparentColor)) {
        if (info.OnePalette && state.ColorCount > 256 && k >= 2) {
          info.OnePalette = false;
          continue;
        }
        return false;
      }
    }
  }
  return true;
}

}  // namespace

bool SequentialEncodeGIF(TGIFImage& image, TGIFEncodeInfo& info) {
  image.FStatus = gsNothing;
  image.FStream->Clear();
  TStreamSink out(*image.FStream);
  out.Write({reinterpret_cast<const std::uint8_t*>("GIF89a"), 6});
  if (info.FrameCount < 0 || info.FrameCount > gif::kMaxFrames) return false;
  const int count = info.FrameCount;
  const gif_writer::TScreenSize screen = gif_writer::ScreenOf(info);

  auto state = std::make_unique<gif::TGIFEncodeState>();
  TIndexBuffers buffers(*state);
  if (!ReadFirstPass(image, info, *state, buffers)) return false;
  const bool globalTable = count == 1 || info.OnePalette;
  const TColorTable table{state->Palette, state->ColorCount};
  gif_writer::WriteScreen(out, screen, globalTable ? &table : nullptr, count, info.LoopCount);

  for (int k = 1; k <= count; ++k) {
    const TGIFEncodeFrame& f = *info.Frames[static_cast<std::size_t>(k - 1)];
    if (!globalTable) {
      state->ColorCount = 0;
      state->Palette.fill({0, 0, 0});
      state->CurFrame = k;
      buffers.Take(k);
      if (!image.ReadFrameBits(*state, *f.Bitmap, f.Interlaced, f.TransparentColor)) return false;
    }
    image.WriteComment(f.Comment);
    gif_writer::WriteGraphicControl(out, f, state->TransFound[k], state->TransIndex[k]);
    const TColorTable local{state->Palette, state->ColorCount};
    gif_writer::WriteDescriptor(out, f, globalTable ? nullptr : &local);
    state->CurFrame = k;
    gif::EncodeFrame(*state, out, image.FStatus);
    if (!globalTable) buffers.GiveBack(k);
  }

  image.WriteComment(std::string(kGIFCredit));
  out.Byte(0x3B);
  image.FStatus = gsOk;
  return true;
}

}  // namespace testing_support
