// Console output plus, at the end, one table of medians: ns per pixel of
// each variant, giflib's time over ours, and the output sizes.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace encode_bench {

class TSummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& Reports) override;
  void Finalize() override;

 private:
  struct TCell {
    double NsPerPixel = 0;
    double Bytes = 0;
  };
  // Input name -> variant -> median figures.
  std::map<std::string, std::map<std::string, TCell>> Cells;
  std::vector<std::string> Order;
};

}  // namespace encode_bench
