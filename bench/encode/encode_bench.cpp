// Encode benchmark: our EncodeFrame, our BuildPalette + EncodeFrame (the
// per-frame work of writing a GIF, apart from the stream and the pixel
// read), and giflib's encoder on the same indices and colour tables.
//
//   encode_bench [--corpus=DIR] [BENCH_GIF_DIR] [--benchmark_...]
//
// BENCH_GIF_DIR holds the output of bench/make-inputs; missing files are
// skipped.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/encode/bench_inputs.h"
#include "bench/encode/giflib_writer.h"
#include "bench/encode/summary_reporter.h"
#include "gif/lzw_encoder.h"
#include "gif/palette_builder.h"

namespace encode_bench {
namespace {

// Times EncodeFrame alone, on the indices and colour counts giflib decoded. Every frame goes
// through slot 1 of one state, so the state's allocation stays outside the timing.
void OursEncode(benchmark::State& st, const TBenchInput* input) {
  auto state = std::make_unique<gif::TGIFEncodeState>();
  std::vector<std::vector<std::uint8_t>> bufs;
  // Copies, because input is const and shared with the other benchmarks, while the swaps below
  // need buffers they can change.
  for (const TBenchFrame& f : input->Frames) bufs.push_back(f.Stored);
  std::vector<std::uint8_t> out;
  gif::TVectorSink sink(out);
  for (auto _ : st) {
    // Cleared once per iteration, not per frame, so out ends up with all the frames' bytes. clear
    // keeps the capacity, so later iterations need not grow it again.
    out.clear();
    for (std::size_t k = 0; k < bufs.size(); ++k) {
      state->CurFrame = 1;
      // Must be read before the swap: afterwards bufs[k] holds whatever was in the slot.
      state->IndexSizes[1] = bufs[k].size();
      // A swap exchanges pointers and copies no pixels, so handing over a frame costs next to
      // nothing in the timing.
      state->IndexBufs[1].swap(bufs[k]);
      state->ColorCount = input->Frames[k].ColorCount;
      std::uint8_t status = 0;
      gif::EncodeFrame(*state, sink, status);
      // Gives the indices back, so that the next iteration finds them in bufs[k] again.
      state->IndexBufs[1].swap(bufs[k]);
    }
    // Keeps the compiler from dropping the encoding as work whose result is unused.
    benchmark::DoNotOptimize(out.data());
  }
  st.counters["px"] = static_cast<double>(input->PixelCount);
  st.counters["out_bytes"] = static_cast<double>(out.size());
}

// Times palette building and encoding together. It starts from the BGRX pixels, so the index
// buffers are only given their size here and the stored indices serve for nothing but that size.
void OursPaletteEncode(benchmark::State& st, const TBenchInput* input) {
  auto state = std::make_unique<gif::TGIFEncodeState>();
  std::vector<std::vector<std::uint8_t>> bufs;
  for (const TBenchFrame& f : input->Frames) bufs.emplace_back(f.Stored.size());
  std::vector<std::uint8_t> out;
  gif::TVectorSink sink(out);
  bool failed = false;
  for (auto _ : st) {
    out.clear();
    for (std::size_t k = 0; k < bufs.size(); ++k) {
      const TBenchFrame& f = input->Frames[k];
      // A palette per frame, as the writer reads each frame with local tables.
      state->ColorCount = 0;
      // Emptied along with the colour count, so that a frame does not start from the colours of
      // the one before it.
      state->Palette = {};
      state->CurFrame = 1;
      state->IndexSizes[1] = bufs[k].size();
      state->IndexBufs[1].swap(bufs[k]);
      std::uint8_t status = 0;
      // The |= does not short-circuit, so BuildPalette runs for every frame even after a failure,
      // and one failure in any iteration is remembered until the loop is over.
      failed |= !gif::BuildPalette(*state, {f.Width, f.Height, f.Pixels}, f.Interlaced, 0, status);
      gif::EncodeFrame(*state, sink, status);
      state->IndexBufs[1].swap(bufs[k]);
    }
    benchmark::DoNotOptimize(out.data());
  }
  // Reported after the loop, which keeps the check out of the timed part.
  if (failed) st.SkipWithError("BuildPalette failed");
  st.counters["px"] = static_cast<double>(input->PixelCount);
  st.counters["out_bytes"] = static_cast<double>(out.size());
}

void GiflibEncodeBench(benchmark::State& st, const TBenchInput* input) {
  std::vector<std::uint8_t> out;
  std::size_t imageData = 0;
  for (auto _ : st) {
    // A result of 0 counts as failure. The size returned is also what out_bytes shows, in place of
    // out.size().
    imageData = GiflibEncode(*input, out);
    benchmark::DoNotOptimize(out.data());
  }
  if (imageData == 0) st.SkipWithError("giflib failed");
  st.counters["px"] = static_cast<double>(input->PixelCount);
  st.counters["out_bytes"] = static_cast<double>(imageData);
}

}  // namespace
}  // namespace encode_bench

int main(int argc, char** argv) {
  using namespace encode_bench;
  std::string corpus = VANTOREL_CORPUS;
  std::string benchDir;
  // The arguments passed on to the benchmark library, which expects the program name first.
  std::vector<char*> args{argv[0]};
  bool repetitionsGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--corpus=", 0) == 0) {
      // Drops the nine characters of the prefix: --corpus=/data leaves /data.
      corpus = a.substr(9);
    } else if (a.rfind("--", 0) != 0) {
      // Anything without leading dashes is the directory; if several are given, the last one
      // counts.
      benchDir = a;
    } else {
      // Tested by prefix, so --benchmark_repetitions=3 matches. It turns off both defaults below,
      // the aggregates-only one included.
      repetitionsGiven |= a.rfind("--benchmark_repetitions", 0) == 0;
      args.push_back(argv[i]);
    }
  }
  // Named strings rather than literals, because args holds pointers to mutable characters, and
  // these must stay alive until Initialize has read them.
  std::string reps = "--benchmark_repetitions=5";
  std::string aggOnly = "--benchmark_report_aggregates_only=true";
  if (!repetitionsGiven) {
    args.push_back(reps.data());
    args.push_back(aggOnly.data());
  }

  struct TFile {
    bool Generated;  // from BENCH_GIF_DIR, else from the corpus
    const char* File;
    const char* Name;
  };
  const TFile files[] = {
      {false, "wuffs/harvesters.gif", "photo harvesters 1165x859"},
      {false, "wuffs/hibiscus.regular.gif", "photo hibiscus.regular 312x442"},
      {false, "wuffs/hibiscus.primitive.gif", "picture hibiscus.primitive"},
      {false, "wuffs/bricks-dither.gif", "photo bricks-dither 160x120"},
      {false, "wuffs/bricks-nodither.gif", "photo bricks-nodither 160x120"},
      {false, "wuffs/bricks-gray.gif", "photo bricks-gray 160x120"},
      {false, "wuffs/hat.gif", "photo hat 90x112"},
      {false, "wuffs/gifplayer-muybridge.gif", "anim gifplayer-muybridge x380"},
      {false, "wuffs/muybridge.gif", "anim muybridge x15"},
      {false, "wuffs/animated-red-blue.gif", "anim animated-red-blue x4"},
      {true, "photo-2000x1500.gif", "gen photo 2000x1500"},
      {true, "photo-2000x1500-interlaced.gif", "gen photo 2000x1500 interlaced"},
      {true, "pan-640x480x100.gif", "gen pan 640x480 x100"},
      {true, "screen-1024x768x150.gif", "gen screen 1024x768 x150"},
      {true, "sprite-bg-480x360x60.gif", "gen sprite-bg 480x360 x60"},
      {true, "sprite-prev-480x360x61.gif", "gen sprite-prev 480x360 x61"},
  };
  // Each input is allocated on its own, so the pointers registered below would hold even if the
  // vector moved its elements. The vector must outlive the run, as the benchmarks read through
  // them.
  std::vector<std::unique_ptr<TBenchInput>> inputs;
  for (const TFile& f : files) {
    // Without a directory the generated files are passed over silently; a file that was looked for
    // and not loaded is reported on stderr.
    if (f.Generated && benchDir.empty()) continue;
    const std::string path = (f.Generated ? benchDir : corpus) + "/" + f.File;
    auto input = LoadBenchInput(path, f.Name);
    if (!input) {
      std::fprintf(stderr, "skipped (missing or unreadable): %s\n", path.c_str());
      continue;
    }
    inputs.push_back(std::make_unique<TBenchInput>(std::move(*input)));
  }
  // Registered input by input, so that the three encoders for one file stand next to each other.
  for (const auto& in : inputs) {
    const TBenchInput* p = in.get();
    benchmark::RegisterBenchmark(("ours_encode/" + p->Name).c_str(), OursEncode, p)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("ours_palette_encode/" + p->Name).c_str(), OursPaletteEncode, p)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("giflib_encode/" + p->Name).c_str(), GiflibEncodeBench, p)
        ->Unit(benchmark::kMillisecond);
  }
  int n = static_cast<int>(args.size());
  // Has to follow the registration of the defaults in args and precede the run, which obeys the
  // flags read here.
  benchmark::Initialize(&n, args.data());
  // Passed to the run in place of the library's own console reporter.
  TSummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
