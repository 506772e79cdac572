// The writer's frames, spread over the workers when the input pays for
// threads. Each frame's palette is then first built on its own, from an
// empty one, which is what a table per frame needs and, merged in frame
// order, gives the first-seen order of one palette for all (with no thread,
// see inOrder_). The calling thread fetches the pixels, merges, sets the
// status and writes; workers only build palettes and run the LZW encoder.
#include "gif/gif_writer_frames.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "gif/encode_state.h"
#include "gif/gif_status.h"
#include "gif/lzw_encoder.h"
#include "gif/palette_builder.h"
#include "gif/worker_pool.h"
#include "platform/gdi/memory_budget.h"
#include "platform/vcl/sysutils.h"

namespace gif_writer {

namespace {

// One frame on its way through: fetched, built, encoded, written.
struct TFrameWork {
  // Calling thread.
  const TGIFEncodeFrame* input = nullptr;
  std::uint64_t area = 0;  // its pixels
  bool readable = false;
  TFramePixels pixels;
  bool buildPosted = false;
  bool built = false;  // waited for
  bool encodePosted = false;
  std::size_t buildTicket = 0;
  std::size_t encodeTicket = 0;
  int encodeColors = 0;  // the colour count its image data is encoded for

  // The frame's own palette and indices (a worker's, until waited for);
  // their bytes are held against the memory bound from the fetch until
  // the frame is written.
  std::vector<std::uint8_t> indices;
  gdi::TReservation indexBytes;
  std::array<gif::TPaletteEntry, 256> palette{};
  int colorCount = 0;  // 257: more than 256 colours
  bool transFound = false;
  std::uint8_t transIndex = 255;
  std::uint8_t oneTransIndex = 255;  // the same colour's in the one palette
  // Its indices to those of the one palette.
  std::array<std::uint8_t, 256> remap{};
  std::vector<std::uint8_t> data;  // the image data
};

constexpr std::uint32_t Key(const gif::TPaletteEntry& e) {
  return e[2] | (std::uint32_t{e[1]} << 8) | (std::uint32_t{e[0]} << 16);
}

std::uint64_t Area(const TGIFEncodeFrame& f) {
  return static_cast<std::uint64_t>(std::max(0, f.Bitmap->Width())) *
         static_cast<std::uint64_t>(std::max(0, f.Bitmap->Height()));
}

// The threads an input pays for: a small one stays on the calling thread,
// as a small load does; never more than one a frame.
int SlotsFor(const TGIFEncodeInfo& info) {
  std::uint64_t pixels = 0;
  for (int k = 1; k <= info.FrameCount; ++k)
    pixels += Area(*info.Frames[static_cast<std::size_t>(k - 1)]);
  if (pixels < gif::ThreadsFrom(gif::kEncodeThreadsFrom)) return 1;
  return std::max(1, std::min(gif::WorkerCount(), info.FrameCount));
}

class TParallelWriter {
 public:
  TParallelWriter(TGIFEncodeInfo& info, std::uint8_t& status)
      : info_(info),
        status_(status),
        count_(info.FrameCount),
        work_(static_cast<std::size_t>(count_) + 1),
        scratch_(static_cast<std::size_t>(SlotsFor(info))),
        window_(static_cast<int>(scratch_.size())),
        inOrder_(scratch_.size() == 1) {
    if (!inOrder_) pool_.emplace(static_cast<int>(scratch_.size()) - 1);
    for (int k = 1; k <= count_; ++k) {
      TFrameWork& w = Work(k);
      w.input = &Input(k);
      w.area = Area(*w.input);
    }
  }

  bool Run(TStreamSink& out, const TScreenSize& screen);

 private:
  enum class TMerge { kComplete, kOverflow, kUnreadable };

  TMerge MergeOnePalette();
  TMerge MergeFrames();
  // Every frame to be fetched and built again.
  void Restart();
  bool WriteOnePalette(TStreamSink& out, const TScreenSize& screen);
  bool WriteLocalTables(TStreamSink& out, const TScreenSize& screen);
  void WriteFrame(TStreamSink& out, int k, bool globalTable);

  // Builds posted for the frames up to `last`, in order, stopping at one
  // that cannot be read (no frame after it is needed).
  void PostBuilds(int last, bool encodeToo);
  // Frame k and the window after it posted, or k alone near the bound.
  void PostWindow(int k, bool encodeToo);
  bool Fetch(int k, bool ahead);
  void WaitBuild(int k);
  // Image data posted for the frames from .. to that are built and have it
  // still to come, with the one palette's indices or their own.
  void PostEncodes(int from, int to, bool remap);
  // The last frame of the window that starts at k.
  int WindowEnd(int k);
  void Build(TFrameWork& w, const TGIFEncodeFrame& f, int slot);
  void Encode(TFrameWork& w, int colorCount, bool remap, int slot, gif::TByteSink& sink);
  // Into the frame's own buffer, on a worker.
  void EncodeAside(TFrameWork& w, int colorCount, bool remap, int slot) {
    gif::TVectorSink sink(w.data);
    Encode(w, colorCount, remap, slot, sink);
  }
  gif::TGIFEncodeState& Scratch(int slot);
  const TGIFEncodeFrame& Input(int k) const {
    return *info_.Frames[static_cast<std::size_t>(k - 1)];
  }
  TFrameWork& Work(int k) { return work_[static_cast<std::size_t>(k)]; }

  TGIFEncodeInfo& info_;
  std::uint8_t& status_;
  const int count_;
  // The one palette, as merged so far.
  std::array<gif::TPaletteEntry, 256> palette_{};
  int colorCount_ = 0;         // 257 after an overflow
  int posted_ = 0;             // frames fetched (and built when readable) so far
  bool postingEnded_ = false;  // stopped by an unreadable frame or the memory bound
  // Declared before the pool, so that the workers are joined before the
  // buffers they write go.
  std::vector<TFrameWork> work_;                                // by frame number, 1 .. count
  std::vector<std::unique_ptr<gif::TGIFEncodeState>> scratch_;  // by slot
  std::optional<gif::TWorkerPool> pool_;                        // none without threads
  const gif::TWindow window_;  // the frames fetched ahead of the one written
  // With no thread there is no pool: frames are built one at a time in
  // frame order as they are waited for, and
  // with one palette each on the palette merged before it, as one walk over
  // all frames would: its colours keep their indices, the look-ups stay
  // warm, and nothing is remapped. Each frame's image data is made as it is
  // written, straight into the stream.
  const bool inOrder_;
  bool merging_ = false;
  // With no thread, the last frame written leaves its index buffer to the
  // next frame read (as a table per frame reads them, one at a time), and
  // its bytes stay held until then.
  gdi::TReservation keptBytes_;
};

gif::TGIFEncodeState& TParallelWriter::Scratch(int slot) {
  auto& s = scratch_[static_cast<std::size_t>(slot)];
  if (!s) s = std::make_unique<gif::TGIFEncodeState>();
  return *s;
}

// The frame's palette from an empty start, as a table of its own needs, or
// in order on the one palette so far.
void TParallelWriter::Build(TFrameWork& w, const TGIFEncodeFrame& f, int slot) {
  gif::TGIFEncodeState& s = Scratch(slot);
  s.CurFrame = 1;
  if (inOrder_ && merging_) {
    s.Palette = palette_;
    s.ColorCount = colorCount_;
  } else {
    s.ColorCount = 0;
    s.Palette.fill({0, 0, 0});
  }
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

// The first frame's colours, and often a later one's, keep their indices
// in the one palette.
bool KeepsIndices(const TFrameWork& w) {
  bool same = true;
  for (int i = 0; i < std::min(w.colorCount, 256); ++i)
    same &= w.remap[static_cast<std::size_t>(i)] == i;
  return same;
}

void TParallelWriter::Encode(TFrameWork& w, int colorCount, bool remap, int slot,
                             gif::TByteSink& sink) {
  if (remap && !KeepsIndices(w)) {
    for (std::uint8_t& b : w.indices) b = w.remap[b];
  }
  gif::TGIFEncodeState& s = Scratch(slot);
  s.CurFrame = 1;
  s.ColorCount = colorCount;
  s.IndexSizes[1] = w.indices.size();
  s.IndexBufs[1].swap(w.indices);
  std::vector<std::uint8_t>().swap(w.indices);  // a buffer kept from the frame before
  std::uint8_t status = 0;
  gif::EncodeFrame(s, sink, status);
  // The indices are done with: give their memory back now, or with no
  // thread keep the buffer for the next frame read (see keptBytes_).
  if (!inOrder_) std::vector<std::uint8_t>().swap(s.IndexBufs[1]);
}

// Fetches frame k's pixels. A copy the memory bound refuses while earlier
// frames are still in flight waits until they are done (false, nothing
// fetched); refused for the frame written next, it fails: the bound cannot
// hold it even alone.
bool TParallelWriter::Fetch(int k, bool ahead) {
  TFrameWork& w = Work(k);
  try {
    keptBytes_.Release();  // the kept buffer becomes this frame's
    if (!w.indexBytes.Reserve(w.area)) throw vcl::EOutOfMemory();
    w.readable = FetchPixels(*Input(k).Bitmap, w.pixels);
  } catch (const vcl::EOutOfMemory&) {
    if (!ahead) throw;
    w.indexBytes.Release();
    w.pixels = {};
    return false;
  }
  return true;
}

void TParallelWriter::PostBuilds(int last, bool encodeToo) {
  last = std::min(last, count_);
  encodeToo = encodeToo && !inOrder_;
  gif::TFrameBatch<TFrameWork> gathered;
  const auto post = [&] {
    if (gathered.Size() == 0) return;
    const std::vector<TFrameWork*> batch = gathered.Take();
    if (inOrder_) return;  // each built as it is waited for
    const std::size_t ticket = pool_->Post([this, batch, encodeToo](int slot) {
      for (TFrameWork* w : batch) {
        Build(*w, *w->input, slot);
        if (encodeToo && w->colorCount <= 256) EncodeAside(*w, w->colorCount, false, slot);
      }
    });
    for (TFrameWork* w : batch) w->buildTicket = w->encodeTicket = ticket;
  };
  while (!postingEnded_ && posted_ < last) {
    const int k = posted_ + 1;
    TFrameWork& w = Work(k);
    // Frames are waited for in order: while the one before is in flight,
    // so are the pixels of every frame posted.
    if (!Fetch(k, k > 1 && Work(k - 1).buildPosted && !Work(k - 1).built)) {
      postingEnded_ = true;  // retried when this frame is the next one needed
      break;
    }
    posted_ = k;
    if (!w.readable) {
      postingEnded_ = true;
      break;
    }
    w.buildPosted = true;
    w.encodePosted = encodeToo;
    if (gathered.Add(&w, w.area)) post();
  }
  post();
}

int TParallelWriter::WindowEnd(int k) {
  if (inOrder_) return k;
  std::uint64_t pixels = 0;
  for (int j = k; j <= count_; ++j) {
    pixels += Work(j).area;
    if (window_.Passed(static_cast<std::size_t>(j - k), pixels)) return j - 1;
  }
  return count_;
}

void TParallelWriter::PostWindow(int k, bool encodeToo) {
  PostBuilds(WindowEnd(k), encodeToo);
  if (posted_ < k) {
    // The memory bound stopped fetching ahead; this frame goes on its own.
    postingEnded_ = false;
    PostBuilds(k, encodeToo);
  }
}

void TParallelWriter::WaitBuild(int k) {
  TFrameWork& w = Work(k);
  if (w.built) return;
  if (pool_) {
    pool_->Wait(w.buildTicket);
  } else {
    Build(w, *w.input, 0);
  }
  w.built = true;
  w.pixels = {};  // released here: the layer's memory bound counts it
}

void TParallelWriter::PostEncodes(int from, int to, bool remap) {
  if (inOrder_) return;
  gif::TFrameBatch<TFrameWork> gathered;
  const auto post = [&] {
    if (gathered.Size() == 0) return;
    const std::vector<TFrameWork*> batch = gathered.Take();
    const std::size_t ticket = pool_->Post([this, batch, remap](int slot) {
      for (TFrameWork* w : batch) EncodeAside(*w, w->encodeColors, remap, slot);
    });
    for (TFrameWork* w : batch) w->encodeTicket = ticket;
  };
  for (int j = from; j <= std::min(to, count_); ++j) {
    TFrameWork& w = Work(j);
    if (w.encodePosted || !w.built || w.colorCount > 256) continue;
    w.encodePosted = true;
    w.encodeColors = remap ? colorCount_ : w.colorCount;
    if (gathered.Add(&w, w.area)) post();
  }
  post();
}

// In frame order, each frame's colours that the palette lacks are appended
// in the frame's first-seen order, which is the order one walk over all
// frames meets them in.
TParallelWriter::TMerge TParallelWriter::MergeOnePalette() {
  merging_ = true;
  const TMerge result = MergeFrames();
  merging_ = false;
  return result;
}

TParallelWriter::TMerge TParallelWriter::MergeFrames() {
  gif::TColorHash known;
  for (int k = 1; k <= count_; ++k) {
    PostWindow(k, false);
    TFrameWork& w = Work(k);
    if (!w.readable) return TMerge::kUnreadable;
    WaitBuild(k);
    const int colours = std::min(w.colorCount, 256);
    if (inOrder_) {
      // Built on the palette so far: the entries past it are new to it, in
      // the order met, and every index is the palette's own.
      for (int i = 0; i < colours; ++i)
        w.remap[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
      std::copy(w.palette.begin() + colorCount_, w.palette.begin() + colours,
                palette_.begin() + colorCount_);
      colorCount_ = colours;
    } else {
      for (int i = 0; i < colours; ++i) {
        const std::uint32_t c = Key(w.palette[static_cast<std::size_t>(i)]);
        const std::size_t slot = known.Slot(c);
        if (!known.Holds(slot)) {
          if (colorCount_ == 256) {
            colorCount_ = 257;
            return TMerge::kOverflow;
          }
          known.Put(slot, c, static_cast<std::uint8_t>(colorCount_));
          palette_[static_cast<std::size_t>(colorCount_)] = w.palette[static_cast<std::size_t>(i)];
          ++colorCount_;
        }
        w.remap[static_cast<std::size_t>(i)] = known.IndexAt(slot);
      }
    }
    if (w.colorCount > 256) {
      colorCount_ = 257;
      return TMerge::kOverflow;
    }
    if (w.transFound) w.oneTransIndex = w.remap[w.transIndex];
  }
  return TMerge::kComplete;
}

void TParallelWriter::Restart() {
  for (int k = 1; k <= posted_; ++k) {
    TFrameWork& w = Work(k);
    w = TFrameWork();
    w.input = &Input(k);
    w.area = Area(*w.input);
  }
  posted_ = 0;
  postingEnded_ = false;
}

void TParallelWriter::WriteFrame(TStreamSink& out, int k, bool globalTable) {
  TFrameWork& w = Work(k);
  const TGIFEncodeFrame& f = Input(k);
  const TColorTable local{w.palette, w.colorCount};
  WriteComment(out, f.Comment);
  WriteGraphicControl(out, f, w.transFound, globalTable ? w.oneTransIndex : w.transIndex);
  WriteDescriptor(out, f, globalTable ? nullptr : &local);
  if (inOrder_) {
    // Nothing runs beside: the image data goes straight into the stream.
    Encode(w, globalTable ? colorCount_ : w.colorCount, false, 0, out);
    keptBytes_ = std::move(w.indexBytes);
  } else {
    pool_->Wait(w.encodeTicket);
    out.Write(w.data);
    std::vector<std::uint8_t>().swap(w.data);
  }
  w.indexBytes.Release();
}

bool TParallelWriter::WriteOnePalette(TStreamSink& out, const TScreenSize& screen) {
  const TColorTable global{palette_, colorCount_};
  WriteScreen(out, screen, &global, count_, info_.LoopCount);
  // Every frame's indices are held already, and encoding gives their memory
  // back: all of them at once, so that the threads never wait for the
  // frames being written (a large first frame would leave them idle).
  PostEncodes(1, count_, true);
  if (pool_) pool_->Close();
  for (int k = 1; k <= count_; ++k) WriteFrame(out, k, true);
  return true;
}

// A table per frame: frame 1 is read before anything is written after the
// header, every later one just before it is written.
bool TParallelWriter::WriteLocalTables(TStreamSink& out, const TScreenSize& screen) {
  if (count_ == 0) WriteScreen(out, screen, nullptr, count_, info_.LoopCount);
  for (int k = 1; k <= count_; ++k) {
    PostWindow(k, true);
    TFrameWork& w = Work(k);
    if (!w.readable) {
      status_ = gsDIB;
      return false;
    }
    // Built while one palette was still tried: its image data is still to
    // be made; a few frames ahead are started too.
    const int end = std::min(posted_, WindowEnd(k));
    for (int j = k; j <= end; ++j)
      if (Work(j).readable && !Work(j).encodePosted) WaitBuild(j);
    PostEncodes(k, end, false);
    WaitBuild(k);
    if (w.colorCount > 256) {
      status_ = gsPalette;
      return false;
    }
    if (k == 1) WriteScreen(out, screen, nullptr, count_, info_.LoopCount);
    WriteFrame(out, k, false);
  }
  return true;
}

// A single frame always has the global table; an animation has one when
// asked for and its frames fit in it.
bool TParallelWriter::Run(TStreamSink& out, const TScreenSize& screen) {
  if (count_ == 1 || info_.OnePalette) {
    switch (MergeOnePalette()) {
      case TMerge::kComplete:
        return WriteOnePalette(out, screen);
      case TMerge::kUnreadable:
        status_ = gsDIB;
        return false;
      case TMerge::kOverflow:
        // The one rule of the fall-back: more than 256 colours by frame 1
        // alone fail; from a later frame on, a table per frame.
        if (Work(1).colorCount > 256) {
          status_ = gsPalette;
          return false;
        }
        info_.OnePalette = false;
        // Frames built on the one palette hold its indices, not their own.
        if (inOrder_) Restart();
        break;
    }
  }
  return WriteLocalTables(out, screen);
}

}  // namespace

bool WriteFrames(TGIFEncodeInfo& info, TStreamSink& out, std::uint8_t& status) {
  TParallelWriter writer(info, status);
  return writer.Run(out, ScreenOf(info));
}

}  // namespace gif_writer
