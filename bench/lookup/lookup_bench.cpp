// Nanoseconds a pixel of each way of looking indices up (those the
// processor has), beside copying the 32-bit pixels they stand for, in the
// same run: rows of 64 (the masked pair's step with planes), 640 (a row of
// a 640-wide frame) and a whole 640 x 480 picture; random indices (a photo)
// and runs of one index (flat areas). The planes are made once per blit,
// so once per run here.
//
// usage: lookup_bench [benchmark flags]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/gdi/kernels.h"
#include "platform/gdi/kernels_lookup.h"

namespace {

using gdi::kernels::Lookup;

struct Input {
  std::vector<std::uint8_t> indices;
  std::vector<std::uint32_t> pixels;  // what they stand for
  std::vector<std::uint32_t> out;
  alignas(64) std::uint32_t lut[256];
};

// The generator's seed is fixed, so each way is timed on the same table and indices.
Input Make(std::size_t n, bool flat) {
  Input in;
  std::mt19937 rng(1);
  for (auto& e : in.lut) e = rng() & 0x00FFFFFF;
  in.indices.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Flat input holds an index for 200 pixels, then adds 37 modulo 256: pixels 0 to 199 are 0,
    // the next 200 are 37, and run 7 wraps from 259 to 3.
    in.indices[i] = static_cast<std::uint8_t>(flat ? (i / 200) * 37 : rng());
  }
  in.pixels.resize(n);
  for (std::size_t i = 0; i < n; ++i) in.pixels[i] = in.lut[in.indices[i]];
  in.out.resize(n);
  return in;
}

// The numeric order is shared: main uses the same number for kNames, for its list of needed
// lookups and for the cast back to Way, so all three must change together.
enum class Way { kCopy, kScalar, kWordPermute, kBytePermute };
const char* const kNames[] = {"copy32", "scalar", "words", "bytes"};

// Rows of `row` pixels over a picture of `total`, as a blit calls the kernel.
void Run(benchmark::State& state, Way way, std::size_t row, std::size_t total, bool flat) {
  Input in = Make(total, flat);
  gdi::kernels::LutPlanes planes;
  if (way == Way::kWordPermute || way == Way::kBytePermute) {
    // The forced choice holds only while the planes are built. The passes run after the reset,
    // with the planes handed to LookupRow.
    gdi::kernels::SetLookupForTesting(way == Way::kWordPermute ? Lookup::kWordPermute
                                                               : Lookup::kBytePermute);
    gdi::kernels::MakePlanes(in.lut, planes);
    gdi::kernels::ResetLookupForTesting();
  }
  auto pass = [&] {
    // The total must be a multiple of the row, since each step handles a full row: 64 * 160 pixels
    // make 160 calls of 64.
    for (std::size_t at = 0; at < total; at += row) {
      std::uint32_t* d = in.out.data() + at;
      const std::uint8_t* s = in.indices.data() + at;
      switch (way) {
        case Way::kCopy:
          std::memcpy(d, in.pixels.data() + at, 4 * row);
          break;
        case Way::kScalar:
          gdi::kernels::Index8ToColor(d, s, row, in.lut);
          break;
        default:
          gdi::kernels::LookupRow(d, s, row, in.lut, &planes);
          break;
      }
    }
  };
  // One untimed pass checks the output against the expected pixels, so a way that gives wrong
  // colours reports an error and no time. It also touches the buffers before timing starts.
  pass();
  if (in.out != in.pixels) {
    state.SkipWithError("wrong pixels");
    return;
  }
  for (auto _ : state) {
    pass();
    // Nothing reads the output after the check, so these two keep the compiler from dropping the
    // writes.
    benchmark::DoNotOptimize(in.out.data());
    benchmark::ClobberMemory();
  }
  // Counting pixels as items yields the items_per_second rate that TableReporter turns into
  // nanoseconds a pixel.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * total));
}

// Medians as a table: ns a pixel, and each way over the scalar one.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      // Repeated runs enter the table by their median alone; an unrepeated run has no aggregates,
      // so its one result is taken.
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      const bool single = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
      if (r.error_occurred || !(median || single)) continue;
      const std::string& name = r.run_name.function_name;  // way/case
      // Only the first slash separates the way, as the case has its own: "copy32/64/photo" becomes
      // "copy32" and "64/photo".
      const std::size_t a = name.find('/');
      const std::string row = name.substr(a + 1);
      // The map sorts its keys, so the order in which cases are first reported is kept apart for
      // printing.
      if (!cells_.count(row)) order_.push_back(row);
      const auto items = r.counters.find("items_per_second");
      // The inverse of the rate: 2e9 pixels a second is 0.5 ns a pixel.
      if (items != r.counters.end()) cells_[row][name.substr(0, a)] = 1e9 / items->second.value;
    }
  }
  void Finalize() override {
    std::printf("\nMedian ns a pixel (CPU time); in brackets: over the scalar way\n");
    std::printf("| %-22s |", "case");
    for (const char* w : kNames) std::printf(" %15s |", w);
    // The dashes cover the column's width and a space on either side: 22 + 2 here, 15 + 2 for each
    // way.
    std::printf("\n|%s|", std::string(24, '-').c_str());
    for (std::size_t k = 0; k < std::size(kNames); ++k)
      std::printf("%s|", std::string(17, '-').c_str());
    std::printf("\n");
    for (const std::string& row : order_) {
      auto& c = cells_[row];
      std::printf("| %-22s |", row.c_str());
      for (const char* w : kNames) {
        // A way the processor lacks was never registered, so its cell shows a dash.
        if (!c.count(w)) {
          std::printf(" %15s |", "-");
          continue;
        }
        // With 0.5 ns against a scalar 2.0 ns the bracket reads 0.25x; below 1 is faster than
        // scalar.
        std::printf(" %6.3f (%5.2fx) |", c[w], c[w] / c["scalar"]);
      }
      std::printf("\n");
    }
    std::fflush(stdout);
    ConsoleReporter::Finalize();
  }

 private:
  std::map<std::string, std::map<std::string, double>> cells_;
  std::vector<std::string> order_;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=5";
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  std::string aggregates = "--benchmark_report_aggregates_only=true";
  std::string minTime = "--benchmark_min_time=0.05";
  // The defaults go right after the program name, ahead of the user's flags, so that a flag given
  // on the command line is parsed later and overrides them.
  args.insert(args.begin() + 1,
              {repetitions.data(), interleave.data(), aggregates.data(), minTime.data()});
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  struct Case {
    const char* name;
    std::size_t row, total;
    bool flat;
  };
  static const Case kCases[] = {{"64/photo", 64, 64 * 160, false},
                                {"640/photo", 640, 640 * 16, false},
                                {"640x480/photo", 640, 640 * 480, false},
                                {"64/flat", 64, 64 * 160, true},
                                {"640/flat", 640, 640 * 16, true}};
  // Indexed like Way. Copying needs no lookup at all, so it asks for the scalar one just as the
  // scalar way does.
  const Lookup needs[] = {Lookup::kScalar, Lookup::kScalar, Lookup::kWordPermute,
                          Lookup::kBytePermute};
  for (const Case& c : kCases) {
    for (int w = 0; w < 4; ++w) {
      if (!gdi::kernels::CanLookup(needs[w])) continue;
      // The lambda runs later, inside RunSpecifiedBenchmarks, so it holds copies of the case and
      // the way's number.
      benchmark::RegisterBenchmark((std::string(kNames[w]) + "/" + c.name).c_str(),
                                   [c, w](benchmark::State& state) {
                                     Run(state, static_cast<Way>(w), c.row, c.total, c.flat);
                                   });
    }
  }
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
