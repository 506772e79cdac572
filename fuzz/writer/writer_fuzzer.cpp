// Frames made from the input (count, sizes, positions, colours, flags,
// delays, disposal, comments, one palette or not; some pictures keep
// indices, as a loaded frame's do) go through EncodeGIF and
// are read back by the control's own reader. Aborts when a call that should
// succeed fails or fails differently than the writer's rules say, when a
// frame reads back with other pixels, transparency, place or timing, when an
// encode on the worker count that the first byte chooses writes other bytes
// than one on the calling thread alone, or when a GDI object or a counted
// buffer outlives its input.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gif/gif_image.h"
#include "gif/worker_pool.h"
#include "platform/backend/headless/headless_backend.h"
#include "platform/gdi/memory_budget.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"

namespace {

// Small enough that one input runs in well under a millisecond.
constexpr int kMaxFrames = 6;
constexpr int kMaxSide = 20;
constexpr int kMaxLargeSide = 100;
constexpr int kMaxPosition = 24;

void Fail(const char* what, int frame = 0) {
  std::fprintf(stderr, "writer fuzz: %s (frame %d)\n", what, frame);
  std::abort();
}

struct TInputFrame {
  std::unique_ptr<vcl::TBitmap> bitmap;
  TGIFEncodeFrame encode;
  std::vector<std::uint32_t> rgb;  // 0xRRGGBB, rows top first
  std::set<std::uint32_t> colors;
  bool readable = false;
  bool holdsIndices = false;  // before the writer reads it
};

std::uint32_t RgbOf(vcl::TColor c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// The same pixels through an 8-bit DIB of the picture's colours.
void MakeIndexed(TInputFrame& f) {
  if (f.colors.size() > 256) return;
  const int width = f.bitmap->Width();
  const int height = f.bitmap->Height();
  BITMAPINFO info{};
  BITMAPINFOHEADER& h = info.bmiHeader;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = width;
  h.biHeight = -height;
  h.biPlanes = 1;
  h.biBitCount = 8;
  h.biCompression = BI_RGB;
  h.biClrUsed = static_cast<DWORD>(f.colors.size());
  std::map<std::uint32_t, std::uint8_t> index;
  for (std::uint32_t c : f.colors) {
    const auto i = static_cast<std::uint8_t>(index.size());
    info.bmiColors[i] = {static_cast<BYTE>(c), static_cast<BYTE>(c >> 8),
                         static_cast<BYTE>(c >> 16), 0};
    index[c] = i;
  }
  const std::size_t stride = (static_cast<std::size_t>(width) + 3) / 4 * 4;
  std::vector<std::uint8_t> bits(stride * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      bits[y * stride + x] = index[f.rgb[static_cast<std::size_t>(y) * width + x]];
  HDC screen = GetDC(0);
  HBITMAP made = CreateDIBitmap(screen, &h, CBM_INIT, bits.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(0, screen);
  if (!made) return;
  f.bitmap = std::make_unique<vcl::TBitmap>();
  f.bitmap->SetHandle(made);
  f.encode.Bitmap = f.bitmap.get();
}

// The frame's picture: pixels drawn from a small set of colours, so that
// runs, repeats and colours shared between frames are common. Now and then
// a monochrome bitmap, or a larger frame of noise that fills the LZW table.
void MakeFrame(FuzzedDataProvider& in, const std::vector<std::uint32_t>& pool, TInputFrame& f) {
  const bool large = in.ConsumeIntegralInRange<int>(0, 15) == 0;
  const int side = large ? kMaxLargeSide : kMaxSide;
  const int width = in.ConsumeIntegralInRange<int>(in.ConsumeBool() ? 0 : 1, side);
  const int height = in.ConsumeIntegralInRange<int>(in.ConsumeBool() ? 0 : 1, side);
  const bool monochrome = in.ConsumeIntegralInRange<int>(0, 7) == 0;
  f.readable = width > 0 && height > 0;
  std::vector<std::uint32_t> choices;
  if (monochrome) {
    choices = {0x000000, 0xFFFFFF};
  } else {
    // Up to 300 distinct colours, past the 256 a palette holds.
    const int own = in.ConsumeIntegralInRange<int>(1, in.ConsumeBool() ? 300 : 8);
    choices.assign(pool.begin(), pool.end());
    for (int i = 0; i < own; ++i) choices.push_back(in.ConsumeIntegral<std::uint32_t>() & 0xFFFFFF);
  }
  f.rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  std::uint32_t noise = 0x9E3779B9u ^ static_cast<std::uint32_t>(in.remaining_bytes());
  for (std::size_t i = 0; i < f.rgb.size(); ++i) {
    // A byte picks a colour; past the input's end, a fixed noise does.
    std::size_t pick;
    if (in.remaining_bytes() > 0) {
      pick = in.ConsumeIntegralInRange<std::size_t>(0, choices.size() - 1);
    } else {
      noise ^= noise << 13;
      noise ^= noise >> 17;
      noise ^= noise << 5;
      pick = noise % choices.size();
    }
    f.rgb[i] = choices[pick];
    f.colors.insert(f.rgb[i]);
  }
  f.bitmap = std::make_unique<vcl::TBitmap>();
  f.bitmap->SetMonochrome(monochrome);
  f.bitmap->SetSize(width, height);
  if (f.readable) {
    gdi::BitmapView v = gdi::ViewBitmap(f.bitmap->Handle());
    for (int y = 0; y < height; ++y) {
      std::uint8_t* row = v.bits + v.stride * static_cast<std::size_t>(y);
      if (monochrome) {
        std::memset(row, 0, v.stride);
        for (int x = 0; x < width; ++x)
          if (f.rgb[static_cast<std::size_t>(y) * width + x] != 0)
            row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      } else {
        std::memcpy(row, &f.rgb[static_cast<std::size_t>(y) * width],
                    static_cast<std::size_t>(width) * 4);
      }
    }
  }
  TGIFEncodeFrame& e = f.encode;
  e.Bitmap = f.bitmap.get();
  e.Left = in.ConsumeIntegralInRange<int>(0, kMaxPosition);
  e.Top = in.ConsumeIntegralInRange<int>(0, kMaxPosition);
  e.Delay = in.ConsumeIntegral<std::int32_t>();
  e.Interlaced = in.ConsumeBool();
  e.Transparent = in.ConsumeBool();
  // Mostly a colour of the picture, sometimes any, with any top byte.
  const std::uint32_t top = in.ConsumeIntegral<std::uint8_t>() << 24;
  if (in.ConsumeBool() && !f.rgb.empty()) {
    const std::uint32_t rgb = f.rgb[in.ConsumeIntegralInRange<std::size_t>(0, f.rgb.size() - 1)];
    e.TransparentColor = (((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF)) | top;
  } else {
    e.TransparentColor = in.ConsumeIntegral<std::uint32_t>();
  }
  e.Disposal = in.ConsumeIntegral<std::uint8_t>();
  e.Comment = in.ConsumeRandomLengthString(300);
  // Bit 6 of the disposal byte (which the writer ignores): the picture made
  // from an 8-bit DIB instead, so that it keeps indices and a table.
  if ((e.Disposal & 0x40) != 0 && !monochrome && f.readable) MakeIndexed(f);
  f.holdsIndices = gdi::HoldsIndices(f.bitmap->Handle());
}

struct TOutcome {
  bool ok = true;
  std::uint8_t status = 0;
  bool onePalette = false;
};

// What the writer's rules say the call returns: frames read in the first
// pass (all with one palette, else frame 1), the fall-back when a frame
// from 2 on brings the 257th shared colour, then each frame read afresh
// when every frame has its own table.
TOutcome Expect(const std::vector<TInputFrame>& frames, bool onePalette) {
  TOutcome o{true, 0, onePalette};
  const int n = static_cast<int>(frames.size());
  std::set<std::uint32_t> shared;
  for (int k = 1; k <= n; ++k) {
    if (!o.onePalette && k != 1) continue;
    const TInputFrame& f = frames[static_cast<std::size_t>(k - 1)];
    if (!f.readable) return {false, 5, o.onePalette};
    shared.insert(f.colors.begin(), f.colors.end());
    if (shared.size() > 256) {
      if (o.onePalette && k >= 2) {
        o.onePalette = false;
        continue;
      }
      return {false, 3, o.onePalette};
    }
  }
  if (n > 1 && !o.onePalette) {
    for (const TInputFrame& f : frames) {
      if (!f.readable) return {false, 5, false};
      if (f.colors.size() > 256) return {false, 3, false};
    }
  }
  return o;
}

std::uint32_t PixelOf(const gdi::BitmapView& v, int x, int y) {
  const std::uint8_t* row = v.bits + v.stride * static_cast<std::size_t>(y);
  if (v.bitsPerPixel == 32) return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFF;
  return (row[x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFFu : 0u;
}

// A frame as read back: place, size, timing, disposal, and per pixel its
// colour, black and masked where it has the transparent colour.
void CheckFrame(const TFrame& got, const TInputFrame& f, int k) {
  const TGIFEncodeFrame& e = f.encode;
  const int width = e.Bitmap->Width();
  const int height = e.Bitmap->Height();
  if (got.FLeft != e.Left || got.FTop != e.Top || got.FWidth != width || got.FHeight != height)
    Fail("frame placed or sized differently", k);
  const int delay = static_cast<std::uint16_t>(e.Delay / 10) * 10;
  if (got.FDelay != std::max(delay, 1)) Fail("delay differs", k);
  const int disposal = e.Disposal <= 3 ? e.Disposal : 0;
  if (got.FDisposal != disposal) Fail("disposal differs", k);
  if (got.FInterlaced != e.Interlaced) Fail("interlace flag differs", k);
  const std::uint32_t clear = RgbOf(e.TransparentColor);
  const bool transparent = e.Transparent && f.colors.count(clear) != 0;
  if (got.FTransparent != transparent || (got.FMask != nullptr) != transparent)
    Fail("transparency differs", k);
  const gdi::BitmapView picture = gdi::ViewBitmap(got.FBitmap->Handle());
  const gdi::BitmapView mask =
      transparent ? gdi::ViewBitmap(got.FMask->Handle()) : gdi::BitmapView{};
  if (picture.bits == nullptr || (transparent && mask.bits == nullptr)) Fail("no bitmap", k);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t want = f.rgb[static_cast<std::size_t>(y) * width + x];
      const bool masked = transparent && want == clear;
      if (PixelOf(picture, x, y) != (masked ? 0u : want)) Fail("pixel differs", k);
      if (transparent && (PixelOf(mask, x, y) != 0) != masked) Fail("mask differs", k);
    }
  }
}

struct TFuzzApp {
  TFuzzApp() : scope(std::make_unique<headless::THeadlessBackend>()) {
    form = vcl::Create<vcl::TForm>(vcl::Application);
    form->SetBounds(0, 0, 104, 71);
    writer = vcl::Create<TGIFImage>(form);
    writer->SetParent(form);
    reader = vcl::Create<TGIFImage>(form);
    reader->SetParent(form);
    // The control's canvas takes its DC at the first parse and keeps it.
    vcl::TBitmap one;
    one.SetSize(1, 1);
    TGIFEncodeFrame frame;
    frame.Bitmap = &one;
    TGIFEncodeInfo info;
    info.FrameCount = 1;
    info.Frames[0] = &frame;
    writer->EncodeGIF(info);
    reader->FStream->Write(writer->FStream->Memory(), writer->FStream->Size());
    if (!reader->ParseStream()) Fail("warm-up stream does not parse");
    reader->Clear();
    writer->FStream->Clear();
  }
  vcl::TApplicationScope scope;
  vcl::TForm* form = nullptr;
  TGIFImage* writer = nullptr;
  TGIFImage* reader = nullptr;
};

// The worker count of the encode: the default (threads only for large
// encodes), or one chosen, so that the frames go to the workers at once.
constexpr int kWorkerChoices[] = {0, 1, 2, 4};

struct TWorkers {
  explicit TWorkers(int count) { gif::SetWorkerCount(count); }
  ~TWorkers() { gif::SetWorkerCount(0); }
};

void RunOne(TFuzzApp& app, FuzzedDataProvider& in, int workers) {
  const bool onePalette = in.ConsumeBool();
  const auto loopCount = in.ConsumeIntegral<std::uint16_t>();
  // Now and then a count the frame arrays cannot hold.
  const bool badCount = in.ConsumeIntegralInRange<int>(0, 31) == 0;
  const int n = in.ConsumeIntegralInRange<int>(0, kMaxFrames);
  std::vector<std::uint32_t> pool(in.ConsumeIntegralInRange<std::size_t>(0, 4));
  for (std::uint32_t& c : pool) c = in.ConsumeIntegral<std::uint32_t>() & 0xFFFFFF;
  std::vector<TInputFrame> frames(static_cast<std::size_t>(n));
  for (TInputFrame& f : frames) MakeFrame(in, pool, f);

  TGIFEncodeInfo info;
  info.FrameCount = badCount ? (in.ConsumeBool() ? 257 + n : -1 - n) : n;
  for (int k = 0; k < n; ++k) info.Frames[static_cast<std::size_t>(k)] = &frames[k].encode;
  info.LoopCount = loopCount;
  info.OnePalette = onePalette;

  bool ok;
  {
    const TWorkers chosen(workers);
    ok = app.writer->EncodeGIF(info);
  }
  if (workers > 1) {
    // The same call on one thread: the same result, status and bytes.
    vcl::TMemoryStream& out = *app.writer->FStream;
    const std::vector<std::uint8_t> bytes(out.Memory(), out.Memory() + out.Size());
    const std::uint8_t status = app.writer->FStatus;
    const bool oneTable = info.OnePalette;
    TGIFEncodeInfo again = info;
    again.OnePalette = onePalette;
    out.Clear();
    const TWorkers one(1);
    const bool alone = app.writer->EncodeGIF(again);
    if (alone != ok || app.writer->FStatus != status || again.OnePalette != oneTable ||
        !std::equal(bytes.begin(), bytes.end(), out.Memory(), out.Memory() + out.Size()))
      Fail("an encode on several workers differs from one on one");
  }
  for (int k = 0; k < n; ++k) {
    const TInputFrame& f = frames[static_cast<std::size_t>(k)];
    if (gdi::HoldsIndices(f.bitmap->Handle()) != f.holdsIndices)
      Fail("the writer changed how an input picture is kept", k + 1);
  }
  vcl::TMemoryStream& stream = *app.writer->FStream;
  if (stream.Size() < 6 || std::memcmp(stream.Memory(), "GIF89a", 6) != 0) Fail("no header");
  const TOutcome want = badCount ? TOutcome{false, 1, onePalette} : Expect(frames, onePalette);
  if (ok != want.ok || app.writer->FStatus != want.status || info.OnePalette != want.onePalette)
    Fail("result, status or OnePalette differs from the rules");
  if (!ok) {
    const bool firstPass =
        want.status == 1 || n == 1 || want.onePalette ||
        (!frames.empty() && (!frames[0].readable || frames[0].colors.size() > 256));
    if (firstPass && stream.Size() != 6) Fail("a first-pass failure wrote past the header");
    return;
  }

  // Read back through the parse, as a load does after reading the file.
  app.reader->FStream->Clear();
  app.reader->FStream->Write(stream.Memory(), stream.Size());
  if (!app.reader->ParseStream()) Fail("written stream does not parse");
  if (app.reader->FFrameCount != n) Fail("frame count differs");
  if (n > 1 && app.reader->FLoopCount != loopCount) Fail("loop count differs");
  for (int k = 1; k <= n; ++k) CheckFrame(*app.reader->Frame(k), frames[k - 1], k);
  // Step through the animation once, as the timer would.
  for (int k = 2; k <= n; ++k) {
    app.reader->DisposeFrame(k - 1);
    app.reader->FCurrentFrame = k;
    app.reader->DrawCurrentFrame();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TFuzzApp app;
  const gdi::ObjectCounts objects = gdi::LiveObjects();
  const std::size_t memory = gdi::LiveMemory();
  {
    FuzzedDataProvider in(data, size);
    // The first byte's low bits, which the provider reads too (so the seeds
    // keep their meaning).
    RunOne(app, in, kWorkerChoices[size > 0 ? data[0] & 3 : 0]);
  }
  app.writer->FStream->Clear();
  app.reader->Clear();
  app.reader->FStream->Clear();
  if (!(gdi::LiveObjects() == objects) || gdi::LiveMemory() != memory)
    Fail("GDI objects or buffers outlived the input");
  return 0;
}
