// Whole loads and EncodeGIF with the frames spread over the cores the
// process may use (taskset sets them), beside the same on one thread and
// giflib's DGifSlurp and EGif writer, in the same run, timings interleaved.
// Prints median milliseconds and giflib's time over ours.
//
//   cores_bench BENCH_GIF_DIR [--min-time=SECONDS] [--only=TEXT] [--load|--encode]
//
// --only keeps the inputs whose name holds TEXT; --load or --encode times
// that alone (with the figures of the other left 0); --ours times only ours
// on every core: for a profile.
//
// BENCH_GIF_DIR holds the output of bench/make-inputs.
#include <gif_lib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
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

// Runs each step in turn until every one has had minTime, at least 5 times.
std::vector<double> Interleaved(const std::vector<std::function<void()>>& steps, double minTime) {
  std::vector<std::vector<double>> times(steps.size());
  std::vector<double> spent(steps.size(), 0);
  // The cap of 200 rounds ends the run for steps too quick to reach minTime.
  for (int round = 0; round < 200; ++round) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
      times[i].push_back(Ms(steps[i]));
      spent[i] += times[i].back();
    }
    // spent is in milliseconds and minTime in seconds, hence the 1000. The least-served step
    // decides: with minTime 1 and steps of 30 and 100 ms, the loop stops after round 34, when the
    // quick one has had 1020 ms and the slow one 3400.
    if (round >= 4 && *std::min_element(spent.begin(), spent.end()) >= minTime * 1000) break;
  }
  std::vector<double> medians;
  for (auto& t : times) medians.push_back(Median(t));
  return medians;
}

}  // namespace

// Each input goes through the same stages: time the loads, encode once untimed to get a stream for
// giflib, time the encodes, print one row. A file that fails a check is reported on stderr and
// gets no row.
int main(int argc, char** argv) {
  std::string benchDir;
  double minTime = 1.0;
  std::string only;
  bool loads = true;
  bool encodes = true;
  bool oursOnly = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // rfind at position 0 matches only a prefix; 11 and 7 below are the prefix lengths, so
    // --min-time=0.5 leaves "0.5" to convert.
    if (a.rfind("--min-time=", 0) == 0) {
      minTime = std::atof(a.c_str() + 11);
    } else if (a.rfind("--only=", 0) == 0) {
      only = a.substr(7);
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

  // The application has to exist before the form, which it owns.
  vcl::TApplicationScope scope(std::make_unique<headless::THeadlessBackend>());
  auto* form = vcl::Create<vcl::TForm>(vcl::Application);
  form->SetBounds(0, 0, 104, 71);
  auto* control = vcl::Create<TGIFImage>(form);
  control->SetParent(form);
  control->SetBounds(0, 0, 103, 70);
  control->SetStretch(true);
  // A second control does the encoding, so the one that loads keeps its own state.
  auto* writer = vcl::Create<TGIFImage>(form);

  // Read before the first SetWorkerCount below, which would change the answer.
  const int cores = gif::WorkerCount();
  std::printf("cores %d (the process's affinity)\n", cores);
  std::printf("%-22s %8s %8s %8s %7s %7s | %8s %8s %8s %7s %7s\n", "", "load", "load", "giflib",
              "giflib/", "1 thr/", "encode", "encode", "giflib", "giflib/", "1 thr/");
  std::printf("%-22s %8s %8s %8s %7s %7s | %8s %8s %8s %7s %7s\n", "input", "ms", "1 thr", "ms",
              "ours", "ours", "ms", "1 thr", "ms", "ours", "ours");
  for (const auto& [path, name] : files) {
    // An empty filter is found in every name, so without --only all inputs stay.
    if (name.find(only) == std::string::npos) continue;
    std::optional<encode_gif_bench::TBenchFile> file = encode_gif_bench::LoadBenchFile(path, name);
    if (!file) {
      std::fprintf(stderr, "skipped (missing or unreadable): %s\n", path.c_str());
      continue;
    }
    // The worker count is set inside the step because interleaving switches it between runs. Clear
    // is timed too, as closing the file is in giflib's step.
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
    // The order fixes the columns: ours on every core, ours on one thread, giflib.
    std::vector<std::function<void()>> loadSteps{[&] { load(cores); }};
    if (!oursOnly) loadSteps.insert(loadSteps.end(), {[&] { load(1); }, slurp});
    std::vector<double> loadTimes = loads ? Interleaved(loadSteps, minTime) : std::vector<double>{};
    // Steps that were not run become 0, so the row can always read three figures.
    loadTimes.resize(3, 0.0);

    // Written with one table when the source had only a global one.
    bool oneTable = control->LoadFromFile(path);
    // One frame with a local palette is enough to turn the single table off.
    for (int k = 1; k <= control->FFrameCount; ++k)
      oneTable &= !control->Frame(k)->FHasLocalPalette;
    control->Clear();
    // This untimed encode shows that the writer can handle the input, and its output is what
    // giflib rewrites, so both writers work from the same frames.
    TGIFEncodeInfo probe = file->Info(oneTable);
    gif::SetWorkerCount(1);
    if (!writer->EncodeGIF(probe)) {
      std::fprintf(stderr, "%s: EncodeGIF failed, status %d\n", name.c_str(), writer->FStatus);
      continue;
    }
    // Copied out, since the timed encodes use the same writer again.
    const std::vector<std::uint8_t> ours(writer->FStream->Memory(),
                                         writer->FStream->Memory() + writer->FStream->Size());
    std::optional<encode_gif_bench::TPeerInput> peer = encode_gif_bench::DecodeForPeer(ours);
    std::vector<std::uint8_t> theirs;
    // A total of 0 from GiflibWrite counts as failure, caught here before any timing.
    if (!peer || encode_gif_bench::GiflibWrite(*peer, theirs).Total == 0) {
      std::fprintf(stderr, "%s: giflib could not rewrite our stream\n", name.c_str());
      continue;
    }
    // Building the info is part of the timed step, so its cost counts as encoding.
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
        encodes ? Interleaved(encodeSteps, minTime) : std::vector<double>{};
    encodeTimes.resize(3, 0.0);
    // Ratios are the other time over ours: giflib at 30 ms against our 10 prints 3.00, and above 1
    // means ours on every core is quicker.
    std::printf("%-22s %8.1f %8.1f %8.1f %7.2f %7.2f | %8.1f %8.1f %8.1f %7.2f %7.2f\n",
                name.c_str(), loadTimes[0], loadTimes[1], loadTimes[2], loadTimes[2] / loadTimes[0],
                loadTimes[1] / loadTimes[0], encodeTimes[0], encodeTimes[1], encodeTimes[2],
                encodeTimes[2] / encodeTimes[0], encodeTimes[1] / encodeTimes[0]);
    std::fflush(stdout);
  }
  gif::SetWorkerCount(0);
  return 0;
}
