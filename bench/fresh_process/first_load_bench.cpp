// first_load_bench [DIR...]: the first load as the user meets it. One
// LoadFromFile in a fresh process (the application and the control made
// first, untimed; the load's page faults counted, no block cache warmed)
// against giflib's DGifOpenFileName + DGifSlurp of the same file, also once
// in a fresh process; the two alternate, round after round. Files: the
// corpus GIFs and every GIF in DIR that both read.
#include <gif_lib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bench/fresh_process/headless_control.h"
#include "bench/fresh_process/process_probe.h"
#include "gif/gif_image.h"

namespace {

using namespace fresh_process;

constexpr int kRounds = 9;

int ChildOurs(const char* file) {
  HeadlessControl control;
  TGIFImage* gif = &control.Gif();
  const long faults = MinorFaults();
  const double start = NowNs();
  const bool ok = gif->LoadFromFile(file);
  const double ns = NowNs() - start;
  if (!ok) return 1;
  std::printf("%.0f %ld\n", ns, MinorFaults() - faults);
  return 0;
}

int ChildGiflib(const char* file) {
  const long faults = MinorFaults();
  const double start = NowNs();
  int error = 0;
  GifFileType* gif = DGifOpenFileName(file, &error);
  if (gif == nullptr) return 1;
  const bool ok = DGifSlurp(gif) == GIF_OK;
  DGifCloseFile(gif, &error);
  const double ns = NowNs() - start;
  if (!ok) return 1;
  std::printf("%.0f %ld\n", ns, MinorFaults() - faults);
  return 0;
}

bool Run(const char* mode, const std::string& file, double& ns, double& faults) {
  std::istringstream in(RunChild({mode, file}));
  return static_cast<bool>(in >> ns >> faults);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "ours") == 0) return ChildOurs(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "giflib") == 0) return ChildGiflib(argv[2]);
  std::vector<std::string> files = GifsUnder(VANTOREL_CORPUS);
  for (int i = 1; i < argc; ++i)
    for (const std::string& f : GifsUnder(argv[i])) files.push_back(f);
  std::printf("Median of %d fresh processes each; ratio = giflib / ours (target >= 2).\n", kRounds);
  std::printf("| %-40s | %9s | %7s | %9s | %7s | %5s |\n", "file", "ours us", "faults", "giflib us",
              "faults", "ratio");
  for (const std::string& file : files) {
    std::vector<double> ours, oursFaults, theirs, theirFaults;
    bool ok = true;
    for (int r = 0; r < kRounds && ok; ++r) {
      double ns = 0, faults = 0;
      ok = Run("ours", file, ns, faults);
      ours.push_back(ns);
      oursFaults.push_back(faults);
      ok = ok && Run("giflib", file, ns, faults);
      theirs.push_back(ns);
      theirFaults.push_back(faults);
    }
    if (!ok) continue;
    const double a = Median(ours), b = Median(theirs);
    std::printf("| %-40s | %9.1f | %7.0f | %9.1f | %7.0f | %5.2f |\n",
                std::filesystem::path(file).filename().string().c_str(), a / 1e3,
                Median(oursFaults), b / 1e3, Median(theirFaults), b / a);
    std::fflush(stdout);
  }
  return 0;
}
