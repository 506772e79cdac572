// Decode speed: our Decompress over every frame of a file against giflib's DGifSlurp and
// stb_image's GIF loader, all from memory, in the same run. Prints median nanoseconds per pixel
// (pixels = sum of the frames' width x height) and the peers' time as a multiple of ours; then
// the whole LoadFromFile, back to back, per pixel of the frames the control keeps (at most 256),
// and the peers' time per pixel as a multiple of it.
//
// usage: decode_bench [BENCH_GIF_DIR]   (or VANTOREL_BENCH_GIFS; made by bench/make-inputs)
#include <gif_lib.h>
#include <stb/stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gif/gif_format.h"
#include "gif/gif_image.h"
#include "gif/lzw_decoder.h"
#include "platform/backend/headless/headless_backend.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "tests/support/corpus.h"
#include "tests/support/every_image.h"
#include "tests/support/giflib_memory.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Input {
  std::string name;
  std::vector<std::uint8_t> file;
  std::vector<testing_support::FoundImage> frames;
  double pixels = 0;
};

// Our frame decoding as the frame reader does it: zero-filled buffers, then Decompress.
struct OurDecoder {
  std::vector<std::uint8_t> indices;
  std::vector<std::uint8_t> mask;
  int sink = 0;

  void Run(const Input& in) {
    for (const auto& f : in.frames) {
      const gif::DecodeParams& p = f.params;
      const int stride8 = gif::Stride8(p.width);
      const int maskStride = gif::MaskStride(p.width);
      indices.assign(static_cast<std::size_t>(stride8) * static_cast<std::size_t>(p.height), 0);
      mask.assign(p.transparent ? static_cast<std::size_t>(maskStride) * p.height : 0, 0);
      const std::uint8_t* pos = in.file.data() + f.dataOffset;
      sink += gif::Decompress(pos, in.file.data() + in.file.size(), p, indices, stride8, mask,
                              maskStride);
    }
  }
};

int RunGiflib(const Input& in) {
  const testing_support::GifPtr g = testing_support::SlurpGif(in.file);
  return g ? g->ImageCount : -1;
}

int RunStb(const Input& in) {
  int* delays = nullptr;
  int x = 0, y = 0, z = 0, comp = 0;
  stbi_uc* pixels = stbi_load_gif_from_memory(in.file.data(), static_cast<int>(in.file.size()),
                                              &delays, &x, &y, &z, &comp, 4);
  if (pixels == nullptr) return -1;
  stbi_image_free(pixels);
  std::free(delays);
  return z;
}

// stb_image crashes on some inputs; try it in a child process first.
bool StbSurvives(const Input& in) {
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) _exit(RunStb(in) >= 0 ? 0 : 1);
  int status = 0;
  if (waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double Seconds(const std::function<void()>& f);
double Median(std::vector<double> v);

// The whole load the gadget does (read the file, parse, decode, screen bitmaps and masks,
// first composite) through LoadFromFile on a headless form; the control is cleared after each.
class WholeLoad {
 public:
  WholeLoad() {
    static vcl::TApplicationScope scope(std::make_unique<headless::THeadlessBackend>());
    static TGIFImage* control = [] {
      auto* form = vcl::Create<vcl::TForm>(vcl::Application);
      form->SetBounds(0, 0, 104, 71);
      auto* c = vcl::Create<TGIFImage>(form);
      c->SetParent(form);
      c->SetBounds(0, 0, 103, 70);
      c->SetStretch(true);
      return c;
    }();
    gif_ = control;
  }
  // Seconds of one load; nullopt when it fails. pixels() is then the pixels of the frames
  // the control kept (it keeps at most 256).
  std::optional<double> Once(const fs::path& path) {
    bool ok = false;
    const double t = Seconds([&] { ok = gif_->LoadFromFile(path.string()); });
    if (!ok) return std::nullopt;
    pixels_ = 0;
    for (int k = 1; k <= gif_->FFrameCount; ++k) {
      pixels_ += double(gif_->Frame(k)->FWidth) * gif_->Frame(k)->FHeight;
    }
    gif_->Clear();
    return t;
  }
  double pixels() const { return pixels_; }

 private:
  TGIFImage* gif_ = nullptr;
  double pixels_ = 0;
};

double Seconds(const std::function<void()>& f) {
  const auto t0 = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const char* env = std::getenv("VANTOREL_BENCH_GIFS");
  const fs::path benchDir = argc > 1 ? fs::path(argv[1]) : env ? fs::path(env) : fs::path();
  const fs::path corpus = testing_support::CorpusRoot() / "wuffs";
  std::vector<fs::path> paths;
  for (const char* n :
       {"harvesters.gif", "hibiscus.regular.gif", "bricks-dither.gif", "bricks-gray.gif",
        "bricks-nodither.gif", "gifplayer-muybridge.gif", "muybridge.gif", "hat.gif"}) {
    paths.push_back(corpus / n);
  }
  for (const char* n :
       {"photo-2000x1500.gif", "photo-2000x1500-interlaced.gif", "pan-640x480x100.gif",
        "screen-1024x768x150.gif", "sprite-bg-480x360x60.gif", "sprite-prev-480x360x61.gif"}) {
    if (!benchDir.empty()) paths.push_back(benchDir / n);
  }
  if (benchDir.empty()) {
    std::printf("(no bench GIF directory given: generated inputs skipped)\n");
  }

  std::printf("%-32s %6s %10s %9s %9s %9s %8s %8s %10s %8s %8s\n", "file", "frames", "pixels",
              "ours", "giflib", "stb", "giflib/", "stb/", "LoadFrom", "giflib/", "stb/");
  std::printf("%-32s %6s %10s %9s %9s %9s %8s %8s %10s %8s %8s\n", "", "", "", "ns/px", "ns/px",
              "ns/px", "ours", "ours", "File ns/px", "load", "load");
  double sumOurs = 0, sumGiflib = 0, sumStb = 0;
  double sumWhole = 0, sumWholeGiflib = 0, sumWholeOfGiflib = 0;
  OurDecoder ours;
  for (const fs::path& path : paths) {
    if (!fs::exists(path)) {
      std::printf("%-32s (missing, skipped)\n", path.filename().c_str());
      continue;
    }
    Input in{path.filename().string(), testing_support::ReadFile(path), {}, 0};
    in.frames = testing_support::EveryImage(in.file);
    for (const auto& f : in.frames) in.pixels += double(f.params.width) * f.params.height;
    const bool giflibReads = RunGiflib(in) >= 0;
    const bool stbReads = StbSurvives(in);

    // Enough rounds for about half a second of our decoder, at least 5; the three are
    // interleaved so that machine noise hits them alike.
    const double once = Seconds([&] { ours.Run(in); });
    const int rounds = std::clamp(static_cast<int>(0.5 / std::max(once, 1e-6)), 5, 2000);
    std::vector<double> tOurs, tGiflib, tStb;
    for (int r = 0; r < rounds; ++r) {
      tOurs.push_back(Seconds([&] { ours.Run(in); }));
      if (giflibReads && r % 3 == 0) tGiflib.push_back(Seconds([&] { RunGiflib(in); }));
      if (stbReads && r % 3 == 0) tStb.push_back(Seconds([&] { RunStb(in); }));
    }
    const double ns = 1e9 / in.pixels;
    const double o = Median(tOurs) * ns;
    const double g = giflibReads ? Median(tGiflib) * ns : 0;
    const double s = stbReads ? Median(tStb) * ns : 0;
    // Whole loads back to back, as a user opening one file after another: the memory the
    // last load gave back is at hand.
    WholeLoad load;
    const auto loadRounds = static_cast<std::size_t>(std::max(5, rounds / 3));
    std::vector<double> tWhole;
    while (tWhole.size() < loadRounds) {
      const auto t = load.Once(path);
      if (!t) break;
      tWhole.push_back(*t);
    }
    char wholeText[32] = "-", lr[16] = "-", lsr[16] = "-";
    if (tWhole.size() == loadRounds) {
      // Per pixel of the frames the control kept.
      const double w = Median(tWhole) * 1e9 / load.pixels();
      std::snprintf(wholeText, sizeof wholeText, "%.2f", w);
      if (giflibReads) std::snprintf(lr, sizeof lr, "%.2fx", g / w);
      if (stbReads) std::snprintf(lsr, sizeof lsr, "%.2fx", s / w);
      sumWhole += w * in.pixels;
      if (giflibReads) sumWholeGiflib += g * in.pixels, sumWholeOfGiflib += w * in.pixels;
    }
    char gText[16] = "-", sText[16] = "-", gr[16] = "-", sr[16] = "-";
    if (giflibReads) {
      std::snprintf(gText, sizeof gText, "%.2f", g);
      std::snprintf(gr, sizeof gr, "%.2fx", g / o);
      sumOurs += o * in.pixels;
      sumGiflib += g * in.pixels;
    }
    if (stbReads) {
      std::snprintf(sText, sizeof sText, "%.2f", s);
      std::snprintf(sr, sizeof sr, "%.2fx", s / o);
      sumStb += s * in.pixels;
    }
    std::printf("%-32s %6zu %10.0f %9.2f %9s %9s %8s %8s %10s %8s %8s\n", in.name.c_str(),
                in.frames.size(), in.pixels, o, gText, sText, gr, sr, wholeText, lr, lsr);
    std::fflush(stdout);
  }
  if (sumOurs > 0) {
    std::printf("all files (pixel-weighted): giflib/ours %.2fx", sumGiflib / sumOurs);
    if (sumStb > 0) std::printf(", stb/ours %.2fx", sumStb / sumOurs);
    if (sumWholeOfGiflib > 0)
      std::printf("; giflib/whole load %.2fx", sumWholeGiflib / sumWholeOfGiflib);
    std::printf("\n");
  }
  return ours.sink == 42 ? 1 : 0;
}
