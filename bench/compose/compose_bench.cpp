// The whole work a GIF decoder does for a viewer, ours against the open
// peers in one run: the file's bytes in memory, every frame decoded and
// composed over the ones before (disposal applied), the composite read as
// 32-bit pixels. Ours is ParseStream on a control whose stream holds the
// bytes (refilled untimed before each run), then the animation's own steps,
// DisposeFrame and DrawCurrentFrame, for every frame.
//
//   compose_bench [BENCH_GIF_DIR] [--rounds=N] [--only=TEXT] [--min-ms=MS] [--ours]
//
// --ours times ours alone (for a profile).
// Files: the corpus, the first 256 frames of gifplayer-muybridge (the
// control reads 256) and the inputs of bench/make-inputs in BENCH_GIF_DIR
// (or VANTOREL_BENCH_GIFS). Each round runs every decoder in turn, each
// for at least MIN_MS (default 20) and 3 times, and takes its median; the
// figure is the lowest median of the rounds (default 7). Run it on one
// core: taskset -c N.
//
// Frame hashes are compared with wuffs' where the file meets none of the
// reading quirks of docs/reading-quirks.md; a difference there fails the
// run (exit status 1).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/compose/peer.h"
#include "bench/compose/quirk_scan.h"
#include "gif/gif_image.h"
#include "gif/worker_pool.h"
#include "platform/backend/headless/headless_backend.h"
#include "platform/gdi/gdi.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "tests/support/corpus.h"

namespace compose_bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Our control on a headless form, as the gadget holds it.
class TOurs {
 public:
  TOurs() {
    form_ = vcl::Create<vcl::TForm>(vcl::Application);
    form_->SetBounds(0, 0, 104, 71);
    gif_ = vcl::Create<TGIFImage>(form_);
    gif_->SetParent(form_);
    gif_->SetBounds(0, 0, 103, 70);
    gif_->SetStretch(true);
  }
  // The stream as LoadFromFile leaves it: the file's bytes.
  void Refill(std::span<const std::uint8_t> file) {
    gif_->FStream->SetSize(file.size());
    std::memcpy(gif_->FStream->Memory(), file.data(), file.size());
  }
  int Run(THashes* hashes) {
    if (!gif_->ParseStream()) return -1;
    Read(hashes);
    for (int k = 2; k <= gif_->FFrameCount; ++k) {
      gif_->DisposeFrame(k - 1);
      gif_->FCurrentFrame = k;
      gif_->DrawCurrentFrame();
      Read(hashes);
    }
    return gif_->FFrameCount;
  }
  std::uint32_t sink = 0;

 private:
  // The composite as 32-bit pixels: the image buffer, and the mask buffer
  // (white where transparent) when the file has one.
  void Read(THashes* hashes) {
    const gdi::BitmapReadView image = gdi::ReadBitmapView(gdi::CurrentBitmap(gif_->FImageDC));
    const gdi::BitmapReadView mask = gif_->FMaskDC
                                         ? gdi::ReadBitmapView(gdi::CurrentBitmap(gif_->FMaskDC))
                                         : gdi::BitmapReadView{};
    if (image.bits == nullptr) return;
    sink += image.bits[0];
    if (hashes == nullptr) return;
    TFrameHash h;
    for (int y = 0; y < image.height; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(image.bits + y * image.stride);
      const std::uint8_t* maskRow = mask.bits ? mask.bits + y * mask.stride : nullptr;
      for (int x = 0; x < image.width; ++x) {
        const bool clear = maskRow && (maskRow[x / 8] >> (7 - x % 8)) & 1;
        h.Add(clear ? 0u : 0xFF000000u | row[x]);
      }
    }
    hashes->push_back(h.Value());
  }

  vcl::TForm* form_ = nullptr;
  TGIFImage* gif_ = nullptr;
};

struct TInput {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

double Microseconds(const std::function<void()>& f) {
  const auto t0 = Clock::now();
  f();
  return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

// Whether a peer reads the file without crashing (stb_image does on some).
bool Survives(const TPeer& peer, const TInput& in) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) _exit(peer.decode(in.bytes, nullptr) >= 0 ? 0 : 1);
  int status = 0;
  if (waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string HashVerdict(const THashes& ours, int oursFrames, const THashes& theirs,
                        int theirFrames) {
  if (theirFrames < 0) return "wuffs refuses it";
  if (oursFrames != theirFrames)
    return "frames " + std::to_string(oursFrames) + "/" + std::to_string(theirFrames);
  for (std::size_t k = 0; k < ours.size(); ++k)
    if (ours[k] != theirs[k]) return "DIFFER at frame " + std::to_string(k + 1);
  return "same";
}

}  // namespace
}  // namespace compose_bench

int main(int argc, char** argv) {
  using namespace compose_bench;
  const char* env = std::getenv("VANTOREL_BENCH_GIFS");
  fs::path benchDir = env ? fs::path(env) : fs::path();
  int rounds = 7;
  double minMs = 20;
  std::string only;
  bool oursOnly = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--rounds=", 0) == 0) {
      rounds = std::max(1, std::atoi(a.c_str() + 9));
    } else if (a.rfind("--min-ms=", 0) == 0) {
      minMs = std::atof(a.c_str() + 9);
    } else if (a == "--ours") {
      oursOnly = true;
    } else if (a.rfind("--only=", 0) == 0) {
      only = a.substr(7);
    } else {
      benchDir = a;
    }
  }

  std::vector<TInput> inputs;
  std::vector<fs::path> corpus;
  for (const auto& e : fs::directory_iterator(testing_support::CorpusRoot() / "wuffs"))
    if (e.path().extension() == ".gif") corpus.push_back(e.path());
  std::sort(corpus.begin(), corpus.end());
  for (const fs::path& p : corpus) {
    TInput in{p.filename().string(), testing_support::ReadFile(p)};
    if (in.name == "gifplayer-muybridge.gif") {
      in.name = "gifplayer-muybridge (256)";
      in.bytes = FirstFrames(in.bytes, TGIFImage::kMaxFrames);
    }
    inputs.push_back(std::move(in));
  }
  if (benchDir.empty()) {
    std::printf("(no bench GIF directory given: generated inputs skipped)\n");
  } else {
    for (const char* n :
         {"photo-2000x1500.gif", "photo-2000x1500-interlaced.gif", "pan-640x480x100.gif",
          "screen-1024x768x150.gif", "sprite-bg-480x360x60.gif", "sprite-prev-480x360x61.gif"}) {
      TInput in{n, testing_support::ReadFile(benchDir / n)};
      if (in.bytes.empty()) {
        std::printf("%s: missing, skipped\n", n);
        continue;
      }
      inputs.push_back(std::move(in));
    }
  }

  vcl::TApplicationScope scope(std::make_unique<headless::THeadlessBackend>());
  TOurs ours;
  const std::vector<TPeer> peers = oursOnly ? std::vector<TPeer>{} : Peers();
  const bool haveWuffs =
      std::any_of(peers.begin(), peers.end(), [](const TPeer& p) { return p.name == "wuffs"; });
  if (!haveWuffs)
    std::printf("wuffs: not built (configure with -DVANTOREL_WUFFS_SOURCE=PATH/wuffs-v0.4.c)\n");
  std::printf("workers %d; lowest median of %d rounds, microseconds a file\n", gif::WorkerCount(),
              rounds);
  std::printf("%-34s %6s %10s", "file", "frames", "ours");
  for (const TPeer& p : peers) std::printf(" %10s %7s", p.name.c_str(), "/ours");
  std::printf("  hashes against wuffs\n");

  std::map<std::string, std::vector<double>> ratios;
  bool failed = false;
  for (const TInput& in : inputs) {
    if (in.name.find(only) == std::string::npos) continue;
    // Hashes first, untimed.
    THashes ourHashes;
    ours.Refill(in.bytes);
    const int frames = ours.Run(&ourHashes);
    std::string verdict = "-";
    const std::vector<std::string> quirks = QuirksMet(in.bytes);
    std::vector<const TPeer*> running;
    for (const TPeer& p : peers) {
      if (!Survives(p, in)) {
        if (p.name == "wuffs") verdict = "wuffs refuses it";
        continue;
      }
      running.push_back(&p);
      if (p.name != "wuffs") continue;
      THashes theirs;
      const int theirFrames = p.decode(in.bytes, &theirs);
      if (!quirks.empty()) {
        verdict = "not compared: quirk";
        for (const std::string& q : quirks) verdict += " " + q;
      } else {
        verdict = HashVerdict(ourHashes, frames, theirs, theirFrames);
        if (verdict.rfind("DIFFER", 0) == 0 || verdict.rfind("frames", 0) == 0) failed = true;
      }
    }
    if (frames < 0) {
      std::printf("%-34s ours refuses it, skipped\n", in.name.c_str());
      continue;
    }

    // One step per decoder, alternated; each round's median, the lowest kept.
    std::vector<std::function<void()>> steps;
    std::vector<double> extra(1 + running.size(), 0);  // untimed time spent refilling
    steps.push_back([&] {
      ours.Refill(in.bytes);
      extra[0] = Microseconds([&] { ours.Run(nullptr); });
    });
    for (std::size_t i = 0; i < running.size(); ++i) {
      const TPeer* p = running[i];
      steps.push_back(
          [&, p, i] { extra[i + 1] = Microseconds([&] { p->decode(in.bytes, nullptr); }); });
    }
    std::vector<double> best(steps.size(), 1e300);
    for (int r = 0; r < rounds; ++r) {
      for (std::size_t s = 0; s < steps.size(); ++s) {
        const std::size_t i = (s + static_cast<std::size_t>(r)) % steps.size();
        // A decoder past a second a run (gdk-pixbuf on the pan) has its
        // figure from the first two rounds, once a round.
        if (r >= 2 && best[i] > 1e6) continue;
        std::vector<double> times;
        double spent = 0;
        while ((times.size() < 3 || spent < minMs * 1000) && spent < 1e6 && times.size() < 5000) {
          steps[i]();
          times.push_back(extra[i]);
          spent += extra[i];
        }
        std::sort(times.begin(), times.end());
        best[i] = std::min(best[i], times[times.size() / 2]);
      }
    }
    std::printf("%-34s %6d %10.1f", in.name.c_str(), frames, best[0]);
    for (const TPeer& p : peers) {
      const auto it = std::find(running.begin(), running.end(), &p);
      if (it == running.end()) {
        std::printf(" %10s %7s", "fails", "-");
        continue;
      }
      const double t = best[1 + static_cast<std::size_t>(it - running.begin())];
      std::printf(" %10.1f %7.2f", t, t / best[0]);
      ratios[p.name].push_back(t / best[0]);
    }
    std::printf("  %s\n", verdict.c_str());
    std::fflush(stdout);
  }
  std::printf("%-34s %6s %10s", "geomean", "", "");
  for (const TPeer& p : peers) {
    const std::vector<double>& r = ratios[p.name];
    double log = 0;
    for (double v : r) log += std::log(v);
    std::printf(" %10s %7.2f", "", r.empty() ? 0.0 : std::exp(log / r.size()));
  }
  std::printf("\n");
  if (ours.sink == 42) std::printf(" ");
  return failed ? 1 : 0;
}
