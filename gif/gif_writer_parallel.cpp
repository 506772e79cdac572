// The writer's frames spread over the workers. Each frame's palette is first
// built on its own, from an empty one, which is what a table per frame needs
// and, merged in frame order, gives the first-seen order of one palette for
// all. The calling thread fetches the pixels, merges, sets FStatus and
// writes; workers only build palettes and run the LZW encoder.
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "gif/gif_image.h"
#include "gif/gif_writer_items.h"
#include "gif/lzw_encoder.h"
#include "gif/palette_builder.h"
#include "gif/worker_pool.h"
#include "platform/vcl/sysutils.h"

namespace {

using gif_writer::TFramePixels;
using gif_writer::TStreamSink;

// One frame on its way through: fetched, built, encoded, written.
struct TFrameWork {
  // Calling thread.
  bool fetched = false;
  bool readable = false;
  TFramePixels pixels;
  bool buildPosted = false;
  bool built = false;  // waited for
  bool encodePosted = false;
  std::size_t buildTicket = 0;
  std::size_t encodeTicket = 0;

  // The frame's own palette and indices (a worker's, until waited for).
  std::vector<std::uint8_t> indices;
  std::array<gif::TPaletteEntry, 256> palette{};
  int colorCount = 0;  // 257: more than 256 colours
  bool transFound = false;
  std::uint8_t transIndex = 255;
  // Its indices to those of the one palette.
  std::array<std::uint8_t, 256> remap{};
  std::vector<std::uint8_t> data;  // the image data
};

constexpr std::uint32_t Key(const gif::TPaletteEntry& e) {
  return e[2] | (std::uint32_t{e[1]} << 8) | (std::uint32_t{e[0]} << 16);
}

class TParallelWriter {
 public:
  TParallelWriter(TGIFImage& image, TGIFEncodeInfo& info, gif::TGIFEncodeState& state)
      : image_(image),
        info_(info),
        state_(state),
        count_(info.FrameCount),
        work_(static_cast<std::size_t>(count_) + 1),
        scratch_(static_cast<std::size_t>(std::min(gif::WorkerCount(), count_))),
        pool_(static_cast<int>(scratch_.size()) - 1),
        window_(2 * pool_.Slots()) {}

  bool Run(TStreamSink& out, const gif_writer::TScreenSize& screen);

 private:
  enum class TMerge { kComplete, kOverflow, kUnreadable };

  TMerge MergeOnePalette();
  bool WriteOnePalette(TStreamSink& out, const gif_writer::TScreenSize& screen);
  bool WriteLocalTables(TStreamSink& out, const gif_writer::TScreenSize& screen);
  void WriteFrame(TStreamSink& out, int k, bool globalTable);

  // Builds posted for the frames up to `last`, in order, stopping at one
  // that cannot be read (no frame after it is needed).
  void PostBuilds(int last, bool encodeToo);
  // Frame k and the window after it posted, or k alone near the bound.
  void PostWindow(int k, bool encodeToo);
  bool Fetch(int k, bool ahead);
  void WaitBuild(int k);
  void PostEncode(int k, int colorCount, bool remap);
  void Build(TFrameWork& w, const TGIFEncodeFrame& f, int slot);
  void Encode(TFrameWork& w, int colorCount, bool remap, int slot);
  gif::TGIFEncodeState& Scratch(int slot);
  const TGIFEncodeFrame& Input(int k) const {
    return *info_.Frames[static_cast<std::size_t>(k - 1)];
  }
  TFrameWork& Work(int k) { return work_[static_cast<std::size_t>(k)]; }

  TGIFImage& image_;
  TGIFEncodeInfo& info_;
  gif::TGIFEncodeState& state_;
  const int count_;
  int posted_ = 0;             // frames fetched (and built when readable) so far
  bool postingEnded_ = false;  // stopped by an unreadable frame or the memory bound
  // Declared before the pool, so that the workers are joined before the
  // buffers they write go.
  std::vector<TFrameWork> work_;                                // by frame number, 1 .. count
  std::vector<std::unique_ptr<gif::TGIFEncodeState>> scratch_;  // by slot
  gif::TWorkerPool pool_;
  const int window_;  // frames fetched ahead of the one written
};

gif::TGIFEncodeState& TParallelWriter::Scratch(int slot) {
  auto& s = scratch_[static_cast<std::size_t>(slot)];
  if (!s) s = std::make_unique<gif::TGIFEncodeState>();
  return *s;
}

// The frame's palette from an empty start, as the one-thread writer builds
// it for a table of its own.
void TParallelWriter::Build(TFrameWork& w, const TGIFEncodeFrame& f, int slot) {
  gif::TGIFEncodeState& s = Scratch(slot);
  s.CurFrame = 1;
  s.ColorCount = 0;
  s.Palette.fill({0, 0, 0});
  s.TransIndex[1] = 255;
  s.TransFound[1] = false;
  const std::size_t size = static_cast<std::size_t>(w.pixels.view.Width) *
                           static_cast<std::size_t>(w.pixels.view.Height);
  s.IndexSizes[1] = size;
  s.IndexBufs[1].assign(size, 0);
  std::uint8_t status = 0;
  gif::BuildPalette(s, w.pixels.view, f.Interlaced, static_cast<std::uint32_t>(f.TransparentColor),
                    status);
  w.indices.swap(s.IndexBufs[1]);
  w.palette = s.Palette;
  w.colorCount = s.ColorCount;
  w.transFound = s.TransFound[1];
  w.transIndex = s.TransIndex[1];
}

void TParallelWriter::Encode(TFrameWork& w, int colorCount, bool remap, int slot) {
  if (remap) {
    for (std::uint8_t& b : w.indices) b = w.remap[b];
  }
  gif::TGIFEncodeState& s = Scratch(slot);
  s.CurFrame = 1;
  s.ColorCount = colorCount;
  s.IndexSizes[1] = w.indices.size();
  s.IndexBufs[1].swap(w.indices);
  gif::TVectorSink sink(w.data);
  std::uint8_t status = 0;
  gif::EncodeFrame(s, sink, status);
  // The indices are done with: give their memory back now.
  std::vector<std::uint8_t>().swap(s.IndexBufs[1]);
}

// Fetches frame k's pixels. A copy the memory bound refuses while earlier
// frames are still in flight waits until they are done (false, nothing
// fetched); refused for the frame written next, it fails as in one thread.
bool TParallelWriter::Fetch(int k, bool ahead) {
  TFrameWork& w = Work(k);
  try {
    w.readable = gif_writer::FetchPixels(*Input(k).Bitmap, w.pixels);
  } catch (const vcl::EOutOfMemory&) {
    if (!ahead) throw;
    w.pixels = {};
    return false;
  }
  w.fetched = true;
  return true;
}

void TParallelWriter::PostBuilds(int last, bool encodeToo) {
  last = std::min(last, count_);
  while (!postingEnded_ && posted_ < last) {
    const int k = posted_ + 1;
    TFrameWork& w = Work(k);
    // Frames are waited for in order: while the one before is in flight,
    // so are the pixels of every frame posted.
    if (!Fetch(k, k > 1 && Work(k - 1).buildPosted && !Work(k - 1).built)) {
      postingEnded_ = true;  // retried when this frame is the next one needed
      return;
    }
    posted_ = k;
    if (!w.readable) {
      postingEnded_ = true;
      return;
    }
    const TGIFEncodeFrame& f = Input(k);
    w.buildPosted = true;
    w.encodePosted = encodeToo;
    w.buildTicket = pool_.Post([this, &w, &f, encodeToo](int slot) {
      Build(w, f, slot);
      if (encodeToo && w.colorCount <= 256) Encode(w, w.colorCount, false, slot);
    });
    w.encodeTicket = w.buildTicket;
  }
}

void TParallelWriter::PostWindow(int k, bool encodeToo) {
  PostBuilds(k - 1 + window_, encodeToo);
  if (posted_ < k) {
    // The memory bound stopped fetching ahead; this frame goes on its own.
    postingEnded_ = false;
    PostBuilds(k, encodeToo);
  }
}

void TParallelWriter::WaitBuild(int k) {
  TFrameWork& w = Work(k);
  if (w.built) return;
  pool_.Wait(w.buildTicket);
  w.built = true;
  w.pixels = {};  // released here: the layer's memory bound counts it
}

void TParallelWriter::PostEncode(int k, int colorCount, bool remap) {
  TFrameWork& w = Work(k);
  if (w.encodePosted) return;
  w.encodePosted = true;
  w.encodeTicket =
      pool_.Post([this, &w, colorCount, remap](int slot) { Encode(w, colorCount, remap, slot); });
}

// In frame order, each frame's colours that the palette lacks are appended
// in the frame's first-seen order, which is the order one walk over all
// frames meets them in.
TParallelWriter::TMerge TParallelWriter::MergeOnePalette() {
  gif::TColorHash known;
  for (int k = 1; k <= count_; ++k) {
    PostWindow(k, false);
    TFrameWork& w = Work(k);
    if (!w.readable) return TMerge::kUnreadable;
    WaitBuild(k);
    const int colours = std::min(w.colorCount, 256);
    for (int i = 0; i < colours; ++i) {
      const std::uint32_t c = Key(w.palette[static_cast<std::size_t>(i)]);
      const std::size_t slot = known.Slot(c);
      if (!known.Holds(slot)) {
        if (state_.ColorCount == 256) {
          state_.ColorCount = 257;
          return TMerge::kOverflow;
        }
        known.Put(slot, c, static_cast<std::uint8_t>(state_.ColorCount));
        state_.Palette[static_cast<std::size_t>(state_.ColorCount)] =
            w.palette[static_cast<std::size_t>(i)];
        ++state_.ColorCount;
      }
      w.remap[static_cast<std::size_t>(i)] = known.IndexAt(slot);
    }
    if (w.colorCount > 256) {
      state_.ColorCount = 257;
      return TMerge::kOverflow;
    }
    if (w.transFound) {
      state_.TransIndex[k] = w.remap[w.transIndex];
      state_.TransFound[k] = true;
    }
  }
  return TMerge::kComplete;
}

void TParallelWriter::WriteFrame(TStreamSink& out, int k, bool globalTable) {
  TFrameWork& w = Work(k);
  const TGIFEncodeFrame& f = Input(k);
  if (!globalTable) {
    state_.Palette = w.palette;
    state_.ColorCount = w.colorCount;
    state_.TransIndex[k] = w.transIndex;
    state_.TransFound[k] = w.transFound;
  }
  image_.WriteComment(f.Comment);
  gif_writer::WriteGraphicControl(out, f, state_, k);
  gif_writer::WriteDescriptor(out, f, globalTable, state_);
  pool_.Wait(w.encodeTicket);
  out.Write(w.data);
  std::vector<std::uint8_t>().swap(w.data);
}

bool TParallelWriter::WriteOnePalette(TStreamSink& out, const gif_writer::TScreenSize& screen) {
  gif_writer::WriteScreen(out, screen, true, state_, count_, info_.LoopCount);
  const int colours = state_.ColorCount;
  for (int k = 1; k <= count_; ++k) {
    for (int j = k; j <= std::min(count_, k - 1 + window_); ++j) PostEncode(j, colours, true);
    WriteFrame(out, k, true);
  }
  return true;
}

// A table per frame: frame 1 is read before anything is written after the
// header, every later one just before it is written.
bool TParallelWriter::WriteLocalTables(TStreamSink& out, const gif_writer::TScreenSize& screen) {
  for (int k = 1; k <= count_; ++k) {
    PostWindow(k, true);
    TFrameWork& w = Work(k);
    if (!w.readable) {
      image_.FStatus = gsDIB;
      return false;
    }
    // Built while one palette was still tried: its image data is still to
    // be made; a few frames ahead are started too.
    for (int j = k; j <= std::min(posted_, k - 1 + window_); ++j) {
      TFrameWork& ahead = Work(j);
      if (ahead.readable && !ahead.encodePosted) {
        WaitBuild(j);
        if (ahead.colorCount <= 256) PostEncode(j, ahead.colorCount, false);
      }
    }
    WaitBuild(k);
    if (w.colorCount > 256) {
      image_.FStatus = gsPalette;
      return false;
    }
    if (k == 1) gif_writer::WriteScreen(out, screen, false, state_, count_, info_.LoopCount);
    if (!w.encodePosted) PostEncode(k, w.colorCount, false);
    WriteFrame(out, k, false);
  }
  return true;
}

bool TParallelWriter::Run(TStreamSink& out, const gif_writer::TScreenSize& screen) {
  if (info_.OnePalette) {
    switch (MergeOnePalette()) {
      case TMerge::kComplete:
        return WriteOnePalette(out, screen);
      case TMerge::kUnreadable:
        image_.FStatus = gsDIB;
        return false;
      case TMerge::kOverflow:
        // More than 256 colours by frame 1 alone fail; later, a table per frame.
        if (posted_ >= 1 && Work(1).colorCount > 256) {
          image_.FStatus = gsPalette;
          return false;
        }
        info_.OnePalette = false;
        break;
    }
  }
  return WriteLocalTables(out, screen);
}

}  // namespace

bool EncodeFramesInParallel(TGIFImage& image, TGIFEncodeInfo& info, gif::TGIFEncodeState& state,
                            TStreamSink& out, const gif_writer::TScreenSize& screen) {
  TParallelWriter writer(image, info, state);
  return writer.Run(out, screen);
}
