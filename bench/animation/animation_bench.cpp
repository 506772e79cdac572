// Cost per shown frame of an animation: our control's timer tick (dispose,
// draw, repaint to the form's surface) against Qt's QMovie driving a QLabel,
// in the same run, stretched into the gadget's 103 x 70 control and at the
// picture's own size. Prints a table of medians and our cost over QMovie's.
//
// usage: [VANTOREL_BENCH_LOOKUP=way] animation_bench [BENCH_GIF_DIR] [benchmark flags]
//   BENCH_GIF_DIR (or VANTOREL_BENCH_GIFS): more animations, e.g. made by
//   bench/make-inputs; every .gif there with more than one frame is used.
//   VANTOREL_BENCH_LOOKUP: scalar, words (AVX-512BW) or bytes (AVX-512
//   VBMI), the way indices are looked up (default: the best this processor
//   has); scalar stands for a processor without AVX-512.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/animation/control_player.h"
#include "bench/animation/qmovie_player.h"

namespace animation_bench {
namespace {

namespace fs = std::filesystem;

struct Input {
  std::string name;
  std::string path;
};

std::vector<Input> Inputs(const char* extraDir) {
  const std::string root = std::string(VANTOREL_CORPUS) + "/wuffs/";
  std::vector<Input> inputs;
  for (const char* name : {"animated-red-blue.gif", "muybridge.gif", "gifplayer-muybridge.gif"})
    inputs.push_back({name, root + name});
  if (extraDir != nullptr && fs::is_directory(extraDir)) {
    std::vector<Input> extra;
    for (const auto& entry : fs::directory_iterator(extraDir)) {
      if (entry.path().extension() != ".gif") continue;
      if (ControlPlayer(entry.path().string(), false).Frames() < 2) continue;
      extra.push_back({entry.path().filename().string(), entry.path().string()});
    }
    std::sort(extra.begin(), extra.end(), [](auto& a, auto& b) { return a.name < b.name; });
    inputs.insert(inputs.end(), extra.begin(), extra.end());
  }
  return inputs;
}

template <class Player>
void Run(benchmark::State& state, Player& player) {
  if (!player.Loaded()) {
    state.SkipWithError("cannot load");
    return;
  }
  // One whole pass first: past the first tick, which only schedules, and
  // with QMovie's cache filled when it keeps frames.
  for (int k = 0; k <= player.Frames(); ++k) player.ShowNextFrame();
  for (auto _ : state) player.ShowNextFrame();
  state.SetItemsProcessed(state.iterations());
}

// Medians per input and placement: "player/placement/input".
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      const bool single = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
      if (r.error_occurred || !(median || single)) continue;
      const std::string& name = r.run_name.function_name;
      const std::size_t a = name.find('/');
      const std::size_t b = name.find('/', a + 1);
      if (a == std::string::npos || b == std::string::npos) continue;
      const std::string row = name.substr(b + 1) + " " + name.substr(a + 1, b - a - 1);
      if (!cells_.count(row)) order_.push_back(row);
      // CPU time: both players run on this one thread and wait for nothing,
      // and on a loaded machine wall time mostly measures the other work.
      // Reported in microseconds per iteration, one iteration a frame.
      cells_[row][name.substr(0, a)] = r.GetAdjustedCPUTime();
    }
  }
  void Finalize() override {
    std::printf(
        "\nMedian CPU microseconds per shown frame; ratio = ours / QMovie (target <= 0.3);\n"
        "cached: QMovie keeping every frame (CacheAll), after one pass\n");
    std::printf("| %-40s | %9s | %9s | %9s | %7s | %7s |\n", "input, placement", "ours", "QMovie",
                "cached", "ratio", "ratio c");
    std::printf("|%s|%s|%s|%s|%s|%s|\n", std::string(42, '-').c_str(), std::string(11, '-').c_str(),
                std::string(11, '-').c_str(), std::string(11, '-').c_str(),
                std::string(9, '-').c_str(), std::string(9, '-').c_str());
    for (const std::string& row : order_) {
      auto& c = cells_[row];
      const double ours = c["ours"], movie = c["qmovie"], cached = c["qmovie_cached"];
      std::printf("| %-40s | %9.2f | %9.2f | %9.2f | %7.3f | %7.3f |\n", row.c_str(), ours, movie,
                  cached, movie > 0 ? ours / movie : 0.0, cached > 0 ? ours / cached : 0.0);
    }
    std::fflush(stdout);
    ConsoleReporter::Finalize();
  }

 private:
  std::map<std::string, std::map<std::string, double>> cells_;
  std::vector<std::string> order_;
};

}  // namespace
}  // namespace animation_bench

int main(int argc, char** argv) {
  using namespace animation_bench;
  const char* extraDir = std::getenv("VANTOREL_BENCH_GIFS");
  std::vector<char*> args(argv, argv + argc);
  if (args.size() > 1 && args[1][0] != '-') {
    extraDir = args[1];
    args.erase(args.begin() + 1);
  }
  // Repetitions interleaved at random, so drift on a shared machine falls
  // on both players alike.
  std::string repetitions = "--benchmark_repetitions=7";
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  std::string aggregates = "--benchmark_report_aggregates_only=true";
  args.insert(args.begin() + 1, {repetitions.data(), interleave.data(), aggregates.data()});
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());

  HeadlessScope headless;
  QtScope qt;
  for (const Input& in : Inputs(extraDir)) {
    for (bool stretched : {true, false}) {
      const std::string placement = stretched ? "stretched/" : "own-size/";
      benchmark::RegisterBenchmark(("ours/" + placement + in.name).c_str(),
                                   [in, stretched](benchmark::State& state) {
                                     ControlPlayer player(in.path, stretched);
                                     Run(state, player);
                                   })
          ->Unit(benchmark::kMicrosecond);
      for (bool cached : {false, true}) {
        benchmark::RegisterBenchmark(
            ((cached ? "qmovie_cached/" : "qmovie/") + placement + in.name).c_str(),
            [in, stretched, cached](benchmark::State& state) {
              QMoviePlayer player(in.path, stretched, cached);
              Run(state, player);
            })
            ->Unit(benchmark::kMicrosecond);
      }
    }
  }
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
