// Whole loads and EncodeGIF with the frames spread over the cores the
// process may use (taskset sets them; a load with the default count, as the
// program runs it), beside the same on one thread and
// giflib's DGifSlurp and EGif writer, in the same run, timings interleaved.
// Prints median milliseconds (the mean with --busy) and giflib's time over
// ours.
//
//   cores_bench BENCH_GIF_DIR [--min-time=SECONDS] [--only=TEXT] [--load|--encode]
//               [--busy]
//
// --only keeps the inputs whose name holds TEXT; --load or --encode times
// that alone (with the figures of the other left 0); --ours times only ours
// on every core: for a profile. --busy runs a busy-loop process pinned on
// each of the cores, as on a desktop whose other programs keep every core
// working: the threads then get a share of a core and wait for it when
// woken.
//
// BENCH_GIF_DIR holds the output of bench/make-inputs.
#include <gif_lib.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/encode_gif/bench_frames.h"
#include "bench/encode_gif/giflib_peer.h"
#include "gif/gif_image.h"
#include "gif/worker_pool.h"
#include "platform/backend/headless/headless_backend.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "tests/support/corpus.h"

namespace {

using Clock = std::chrono::steady_clock;

// Wall time of one call in milliseconds, so work done on other threads counts by how long the
// caller waits for it, not by its CPU time.
double Ms(const std::function<void()>& f) {
  const auto t0 = Clock::now();
  f();
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Takes a copy, so sorting leaves the caller's order alone. An even count gives the upper middle:
// of 6 values, the fourth smallest. No values give 0.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Runs each step in turn until every one has had minTime, at least 5 times,
// in an order shuffled each round, so that no step always follows the same
// other (giflib's frees leave malloc's heap to the step after it). Gives
// each step's median, or its mean when `mean`: on busy cores a run takes
// its share of a core in slices, and whether a short one is cut by the
// other process's slice depends on its phase, which a median locks onto.
std::vector<double> Interleaved(const std::vector<std::function<void()>>& steps, double minTime,
                                bool mean) {
  std::vector<std::vector<double>> times(steps.size());
  std::vector<double> spent(steps.size(), 0);
  std::vector<std::size_t> order(steps.size());
  std::iota(order.begin(), order.end(), 0);
  std::minstd_rand shuffle(1);
  for (int round = 0; round < 1000; ++round) {
    std::shuffle(order.begin(), order.end(), shuffle);
    for (std::size_t i : order) {
      times[i].push_back(Ms(steps[i]));
      spent[i] += times[i].back();
    }
    if (round >= 4 && *std::min_element(spent.begin(), spent.end()) >= minTime * 1000) break;
  }
  std::vector<double> figures;
  for (std::size_t i = 0; i < times.size(); ++i)
    figures.push_back(mean ? spent[i] / static_cast<double>(times[i].size()) : Median(times[i]));
  return figures;
}

// One busy-loop process pinned on each CPU of the affinity, ended with the
// object (or with this process).
class TBusyCores {
 public:
  TBusyCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (!CPU_ISSET(cpu, &set)) continue;
      const pid_t child = fork();
      if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        sched_setaffinity(0, sizeof one, &one);
        for (;;) __asm__ volatile("" ::: "memory");
      }
      if (child > 0) children_.push_back(child);
    }
  }
  ~TBusyCores() {
    for (pid_t child : children_) kill(child, SIGKILL);
    for (pid_t child : children_) waitpid(child, nullptr, 0);
  }
  TBusyCores(const TBusyCores&) = delete;
  TBusyCores& operator=(const TBusyCores&) = delete;

 private:
  std::vector<pid_t> children_;
};

}  // namespace

int main(int argc, char** argv) {
  std::string benchDir;
  double minTime = 1.0;
  std::string only;
  bool loads = true;
  bool encodes = true;
  bool oursOnly = false;
  bool busy = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--min-time=", 0) == 0) {
      minTime = std::atof(a.c_str() + 11);
    } else if (a.rfind("--only=", 0) == 0) {
      only = a.substr(7);
    } else if (a == "--busy") {
      busy = true;
    } else if (a == "--ours") {
      oursOnly = true;
    } else if (a == "--load") {
      encodes = false;
    } else if (a == "--encode") {
      loads = false;
    } else {
      benchDir = a;
    }
  }
  const std::string corpus = (testing_support::CorpusRoot() / "wuffs").string();
  std::vector<std::pair<std::string, std::string>> files = {
      {benchDir + "/pan-640x480x100.gif", "pan 640x480 x100"},
      {benchDir + "/screen-1024x768x150.gif", "screen 1024x768 x150"},
      {corpus + "/gifplayer-muybridge.gif", "gifplayer-muybridge"},
      {benchDir + "/photo-2000x1500.gif", "photo 2000x1500"},
  };

  vcl::TApplicationScope scope(std::make_unique<headless::THeadlessBackend>());
  auto* form = vcl::Create<vcl::TForm>(vcl::Application);
  form->SetBounds(0, 0, 104, 71);
  auto* control = vcl::Create<TGIFImage>(form);
  control->SetParent(form);
  control->SetBounds(0, 0, 103, 70);
  control->SetStretch(true);
  auto* writer = vcl::Create<TGIFImage>(form);

  const int cores = gif::WorkerCount();
  std::optional<TBusyCores> busyCores;
  if (busy) busyCores.emplace();
  std::printf("cores %d (the process's affinity)%s\n", cores,
              busy ? ", a busy-loop process pinned on each" : "");
  std::printf("%-22s %8s %8s %8s %7s %7s | %8s %8s %8s %7s %7s\n", "", "load", "load", "giflib",
              "giflib/", "1 thr/", "encode", "encode", "giflib", "giflib/", "1 thr/");
  std::printf("%-22s %8s %8s %8s %7s %7s | %8s %8s %8s %7s %7s\n", "input", "ms", "1 thr", "ms",
              "ours", "ours", "ms", "1 thr", "ms", "ours", "ours");
  for (const auto& [path, name] : files) {
    if (name.find(only) == std::string::npos) continue;
    std::optional<encode_gif_bench::TBenchFile> file = encode_gif_bench::LoadBenchFile(path, name);
    if (!file) {
      std::fprintf(stderr, "skipped (missing or unreadable): %s\n", path.c_str());
      continue;
    }
    auto load = [&, p = path](int workers) {
      gif::SetWorkerCount(workers);
      if (!control->LoadFromFile(p)) std::fprintf(stderr, "%s: load failed\n", p.c_str());
      control->Clear();
    };
    auto slurp = [p = path] {
      int err = 0;
      GifFileType* g = DGifOpenFileName(p.c_str(), &err);
      if (g == nullptr || DGifSlurp(g) != GIF_OK) std::fprintf(stderr, "giflib failed\n");
      if (g) DGifCloseFile(g, &err);
    };
    // The load as the program runs it: the default count, whose threads
    // start once the frames read are worth them.
    std::vector<std::function<void()>> loadSteps{[&] { load(0); }};
    if (!oursOnly) loadSteps.insert(loadSteps.end(), {[&] { load(1); }, slurp});
    std::vector<double> loadTimes =
        loads ? Interleaved(loadSteps, minTime, busy) : std::vector<double>{};
    loadTimes.resize(3, 0.0);

    // Written with one table when the source had only a global one.
    bool oneTable = control->LoadFromFile(path);
    for (int k = 1; k <= control->FFrameCount; ++k)
      oneTable &= !control->Frame(k)->FHasLocalPalette;
    control->Clear();
    TGIFEncodeInfo probe = file->Info(oneTable);
    gif::SetWorkerCount(1);
    if (!writer->EncodeGIF(probe)) {
      std::fprintf(stderr, "%s: EncodeGIF failed, status %d\n", name.c_str(), writer->FStatus);
      continue;
    }
    const std::vector<std::uint8_t> ours(writer->FStream->Memory(),
                                         writer->FStream->Memory() + writer->FStream->Size());
    std::optional<encode_gif_bench::TPeerInput> peer = encode_gif_bench::DecodeForPeer(ours);
    std::vector<std::uint8_t> theirs;
    if (!peer || encode_gif_bench::GiflibWrite(*peer, theirs).Total == 0) {
      std::fprintf(stderr, "%s: giflib could not rewrite our stream\n", name.c_str());
      continue;
    }
    auto encode = [&](int workers) {
      gif::SetWorkerCount(workers);
      TGIFEncodeInfo info = file->Info(oneTable);
      writer->EncodeGIF(info);
    };
    std::vector<std::function<void()>> encodeSteps{[&] { encode(cores); }};
    if (!oursOnly)
      encodeSteps.insert(
          encodeSteps.end(),
          {[&] { encode(1); }, [&] { encode_gif_bench::GiflibWrite(*peer, theirs); }});
    std::vector<double> encodeTimes =
        encodes ? Interleaved(encodeSteps, minTime, busy) : std::vector<double>{};
    encodeTimes.resize(3, 0.0);
    std::printf("%-22s %8.1f %8.1f %8.1f %7.2f %7.2f | %8.1f %8.1f %8.1f %7.2f %7.2f\n",
                name.c_str(), loadTimes[0], loadTimes[1], loadTimes[2], loadTimes[2] / loadTimes[0],
                loadTimes[1] / loadTimes[0], encodeTimes[0], encodeTimes[1], encodeTimes[2],
                encodeTimes[2] / encodeTimes[0], encodeTimes[1] / encodeTimes[0]);
    std::fflush(stdout);
  }
  gif::SetWorkerCount(0);
  return 0;
}
