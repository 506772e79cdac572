/*
 * Passes results on to the console reporter and gathers from them a comparison table printed at
 * the end. ReportRuns splits a run's name into variant and input and files its figures in Cells;
 * Finalize prints a row per input. Order keeps the inputs as first seen, since the map alone would
 * sort them by name.
 */
#include "bench/encode/summary_reporter.h"

#include <algorithm>
#include <cstdio>

namespace encode_bench {

void TSummaryReporter::ReportRuns(const std::vector<Run>& Reports) {
  ConsoleReporter::ReportRuns(Reports);
  for (const Run& r : Reports) {
    const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
    // A benchmark run once has no aggregates, so its only run stands in for the median.
    const bool single = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
    if (r.error_occurred || !(median || single)) continue;
    // Names are "variant/input".
    const std::string& name = r.run_name.function_name;
    const std::size_t slash = name.find('/');
    if (slash == std::string::npos) continue;
    const std::string variant = name.substr(0, slash);
    const std::string input = name.substr(slash + 1);
    const auto px = r.counters.find("px");
    const auto bytes = r.counters.find("out_bytes");
    if (px == r.counters.end() || px->second.value <= 0) continue;
    // Times are reported in milliseconds per iteration.
    TCell cell;
    // A millisecond is 1e6 ns: 3 ms over 1,500,000 pixels gives 2 ns per pixel. This holds only
    // while the benchmarks are registered with the millisecond unit.
    cell.NsPerPixel = r.GetAdjustedRealTime() * 1e6 / px->second.value;
    cell.Bytes = bytes == r.counters.end() ? 0 : bytes->second.value;
    // This test must precede the next line, which creates the entry; otherwise Order would stay
    // empty.
    if (!Cells.count(input)) Order.push_back(input);
    Cells[input][variant] = cell;
  }
}

void TSummaryReporter::Finalize() {
  std::FILE* out = stdout;
  std::fprintf(out,
               "\nMedians, ns per pixel (x = giflib encode time / ours; sizes are image data)\n");
  std::fprintf(out, "| %-34s | %9s | %9s | %9s | %8s | %8s | %11s | %11s | %7s |\n", "input", "enc",
               "pal+enc", "giflib", "x enc", "x p+e", "ours bytes", "giflib bytes", "size");
  std::fprintf(out,
               "|------------------------------------|-----------|-----------|-----------|"
               "----------|----------|-------------|-------------|---------|\n");
  for (const std::string& input : Order) {
    // A variant that did not run, for instance because of a filter, gets a zero cell here, and
    // ratio then yields 0 instead of dividing by zero.
    auto& row = Cells[input];
    const TCell enc = row["ours_encode"];
    const TCell pal = row["ours_palette_encode"];
    const TCell gl = row["giflib_encode"];
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::fprintf(out,
                 "| %-34s | %9.2f | %9.2f | %9.2f | %7.2fx | %7.2fx | %11.0f | %11.0f | %7.4f |\n",
                 input.c_str(), enc.NsPerPixel, pal.NsPerPixel, gl.NsPerPixel,
                 ratio(gl.NsPerPixel, enc.NsPerPixel), ratio(gl.NsPerPixel, pal.NsPerPixel),
                 enc.Bytes, gl.Bytes, ratio(enc.Bytes, gl.Bytes));
  }
  std::fflush(out);
  ConsoleReporter::Finalize();
}

}  // namespace encode_bench
