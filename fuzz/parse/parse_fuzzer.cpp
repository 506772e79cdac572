// A GIF byte stream through the control's parse on the headless backend;
// then every frame composed as the animation does, the control repainted
// after each in one display mode and size held through the pass (as ticks
// do, so that what the painting keeps between ticks is used), and painted
// in all of them at the end. The third byte from the end chooses the worker
// threads of the load: a load on several is checked against one on the
// loading thread alone (result, status, frames, pictures and masks). The
// fourth from the end chooses the memory bound: mostly 1 MiB, now and then
// a few hundred MiB, so that pictures of huge pages, sparse composites and
// large save-unders are fuzzed too. Once the control is gone the gdi
// objects and the live memory must be back where they were.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "gif/gif_image.h"
#include "gif/worker_pool.h"
#include "platform/backend/headless/headless_backend.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/memory_budget.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "tests/support/headless_app.h"

namespace {

struct Mode {
  bool center, stretch, tile, visible;
};
constexpr Mode kModes[] = {{false, false, false, true},
                           {true, false, false, true},
                           {false, true, false, true},
                           {false, false, true, true},
                           {false, false, false, false}};
// A landscape and a thin portrait, small so that painting stays cheap.
constexpr int kSizes[][2] = {{41, 28}, {3, 120}};
// Painting reads only the composite and frame 1's transparency, so one
// round of the modes and sizes after the frames have been stepped through
// reaches all of it. A paint costs up to twice the picture's area (a
// shrinking stretch reads every pixel, the transparent path lays the whole
// picture into a scratch), so larger pictures get fewer rounds: one size,
// or only the modes whose cost the control's size bounds.
constexpr std::int64_t kSmallPicture = 16 * 1024;
constexpr std::int64_t kMidPicture = 256 * 1024;
constexpr int kAllShows[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};  // every mode at every size
constexpr int kOneSize[] = {0, 1, 2, 3, 4};
constexpr int kBounded[] = {0, 3, 4};  // plain, tiled, hidden

void SetMode(TGIFImage& gif, int step) {
  const Mode& m = kModes[step % 5];
  gif.SetBounds(0, 0, kSizes[(step / 5) % 2][0], kSizes[(step / 5) % 2][1]);
  gif.SetCenter(m.center);
  gif.SetStretch(m.stretch);
  gif.SetTile(m.tile);
  gif.SetVisible(m.visible);
}

std::span<const int> ShowsFor(const TGIFImage& gif) {
  const std::int64_t area = static_cast<std::int64_t>(gif.FImageWidth) * gif.FImageHeight;
  return area <= kSmallPicture ? std::span<const int>(kAllShows)
         : area <= kMidPicture ? std::span<const int>(kOneSize)
                               : std::span<const int>(kBounded);
}

void Show(vcl::TForm& form, TGIFImage& gif, int step, bool repaint) {
  SetMode(gif, step);
  gif.Invalidate();
  // Through WM_PAINT; a change of opaqueness costs a second round.
  form.PaintUpdate();
  form.PaintUpdate();
  // And at once, as the animation shows a frame.
  if (repaint) gif.Repaint();
}

// One form for every input; each input gets a control of its own.
vcl::TForm* Form() {
  // The layer's handle tables first, so that they outlive the application
  // when statics are destroyed at exit.
  static const gdi::ObjectCounts tables = gdi::LiveObjects();
  (void)tables;
  static vcl::TApplicationScope scope(std::make_unique<headless::THeadlessBackend>());
  static vcl::TForm* form = [] {
    auto* f = vcl::Create<vcl::TForm>(vcl::Application);
    f->SetBorderStyle(vcl::TFormBorderStyle::bsNone);
    f->SetBounds(0, 0, 44, 124);
    f->Show();
    f->PaintUpdate();
    return f;
  }();
  return form;
}

// The worker count of the load from the third byte from the end: the
// default (threads only for large loads), or one chosen, so that the frames
// go to the workers from the first one.
constexpr int kWorkerChoices[] = {0, 1, 2, 4};

// The bound, not the machine, stops huge pictures. 1 MiB still holds a
// 65535 x 1 strip or a 400 x 400 composite, enough for most paths, and
// keeps each input's work to milliseconds; one input in eight gets a bound
// that holds blocks on huge pages and composites of thousands of pixels a
// side, within what the fuzzer lets the process hold (-rss_limit_mb).
constexpr std::size_t kSmallBound = std::size_t{1} << 20;
constexpr std::size_t kLargeBound = std::size_t{320} << 20;
std::size_t BoundFor(const std::uint8_t* data, std::size_t size) {
  return size > 3 && (data[size - 4] & 7) == 7 ? kLargeBound : kSmallBound;
}
// Pixels of the frames up to which a load on several workers is compared
// with one on one: the comparison reads every picture at 32 bits.
constexpr std::int64_t kComparedPixels = std::int64_t{4} << 20;

std::vector<std::uint32_t> Pixels(const vcl::TBitmap* bitmap) {
  return bitmap == nullptr ? std::vector<std::uint32_t>{}
                           : testing_support::ReadPixels(bitmap->Handle());
}

// What a caller sees of a load.
struct TLoadResult {
  bool loaded = false;
  int status = 0;
  std::vector<std::int64_t> fields;
  std::vector<std::vector<std::uint32_t>> pictures;
  bool operator==(const TLoadResult&) const = default;
};

bool Parse(TGIFImage& gif, const std::uint8_t* data, std::size_t size) {
  gif.FStream->Clear();
  gif.FStream->Write(data, size);
  bool loaded = false;
  try {
    loaded = gif.ParseStream();
  } catch (...) {
    // As the load does: any error in the parse leaves the control cleared.
  }
  if (!loaded) gif.Clear();
  return loaded;
}

TLoadResult Capture(const TGIFImage& gif, bool loaded) {
  TLoadResult r{loaded, gif.FStatus, {gif.FFrameCount, gif.FImageWidth, gif.FImageHeight}, {}};
  for (int k = 1; k <= gif.FFrameCount; ++k) {
    const TFrame& f = *gif.Frame(k);
    r.fields.insert(r.fields.end(), {f.FLeft, f.FTop, f.FWidth, f.FHeight, f.FTransparent});
    r.pictures.push_back(Pixels(f.FBitmap.get()));
    r.pictures.push_back(Pixels(f.FMask.get()));
  }
  return r;
}

std::int64_t FramePixels(const TGIFImage& gif) {
  std::int64_t pixels = 0;
  for (int k = 1; k <= gif.FFrameCount; ++k)
    pixels += std::int64_t{gif.Frame(k)->FWidth} * gif.Frame(k)->FHeight;
  return pixels;
}

struct TWorkers {
  explicit TWorkers(int count) { gif::SetWorkerCount(count); }
  ~TWorkers() { gif::SetWorkerCount(0); }
};

void LoadAndPlay(vcl::TForm* form, const std::uint8_t* data, std::size_t size) {
  auto* gif = vcl::Create<TGIFImage>(form);
  gif->SetParent(form);
  const int workers = kWorkerChoices[size > 2 ? data[size - 3] & 3 : 0];
  // The options the load looks at, from the input's last byte (a trailer,
  // 0x3B, turns on AutoSize, Stretch, Tile and Center and leaves Visible on).
  const std::uint8_t options = size > 0 ? data[size - 1] : 0;
  gif->SetAutoSize((options & 1) != 0);
  gif->SetStretch((options & 2) != 0);
  gif->SetTile((options & 8) != 0);
  gif->SetCenter((options & 16) != 0);
  gif->SetVisible((options & 4) == 0);
  TLoadResult alone;
  bool compare = workers > 1;
  if (compare) {
    const TWorkers one(1);
    const bool loadedAlone = Parse(*gif, data, size);
    compare = FramePixels(*gif) <= kComparedPixels;
    if (compare) alone = Capture(*gif, loadedAlone);
    gif->Clear();
  }
  bool loaded;
  {
    const TWorkers chosen(workers);
    loaded = Parse(*gif, data, size);
  }
  if (compare && !(Capture(*gif, loaded) == alone)) {
    std::fprintf(stderr, "fuzz_parse: the load on %d workers differs from one on one\n", workers);
    std::abort();
  }
  const std::span<const int> shows = ShowsFor(*gif);
  // The mode held through the pass, from the byte before the options.
  const int held = shows[(size > 1 ? data[size - 2] : 0) % shows.size()];
  Show(*form, *gif, held, false);
  for (int k = 2; k <= gif->FFrameCount; ++k) {
    gif->DisposeFrame(k - 1);
    gif->FCurrentFrame = k;
    gif->DrawCurrentFrame();
    gif->Repaint();
  }
  // Round to the first frame again, as the next pass does.
  gif->DisposeFrame(gif->FFrameCount);
  gif->FCurrentFrame = 1;
  gif->DrawCurrentFrame();
  gif->Repaint();
  for (int step : shows) Show(*form, *gif, step, step % 5 == 0);
  vcl::Free(gif);
  form->PaintUpdate();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vcl::TForm* form = Form();
  gdi::SetMemoryLimitForTesting(BoundFor(data, size));

  const gdi::ObjectCounts objects = gdi::LiveObjects();
  const std::size_t memory = gdi::LiveMemory();
  LoadAndPlay(form, data, size);
  const gdi::ObjectCounts after = gdi::LiveObjects();
  if (after != objects || gdi::LiveMemory() != memory) {
    std::fprintf(stderr,
                 "fuzz_parse: left behind dcs %ld screen dcs %ld bitmaps %ld palettes %ld, "
                 "memory %zu bytes\n",
                 after.dcs - objects.dcs, after.screenDcs - objects.screenDcs,
                 after.bitmaps - objects.bitmaps, after.palettes - objects.palettes,
                 gdi::LiveMemory() - memory);
    std::abort();
  }
  return 0;
}
