// first_load_bench [DIR...]: the first load as the user meets it. One
// LoadFromFile in a fresh process (the application and the control made
// first, untimed; the load's page faults counted, no block cache warmed)
// against giflib's DGifOpenFileName + DGifSlurp of the same file, also once
// in a fresh process; the two alternate, round after round. Beside them the
// floor: a fresh process that only opens, sizes, reads and closes the file,
// which any loader does; giflib / floor is the best ratio a loader could
// reach. Files: the corpus GIFs (unless -n) and every GIF in DIR that both
// read.
#include <fcntl.h>
#include <gif_lib.h>
#include <sys/stat.h>
#include <unistd.h>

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

int ChildFloor(const char* file) {
  const long faults = MinorFaults();
  const double start = NowNs();
  const int fd = open(file, O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) return 1;
  std::vector<char> bytes(static_cast<std::size_t>(st.st_size));
  const bool ok = read(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  close(fd);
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
  if (argc == 3 && std::strcmp(argv[1], "floor") == 0) return ChildFloor(argv[2]);
  const bool corpus = argc < 2 || std::strcmp(argv[1], "-n") != 0;
  std::vector<std::string> files;
  if (corpus) files = GifsUnder(VANTOREL_CORPUS);
  for (int i = corpus ? 1 : 2; i < argc; ++i)
    for (const std::string& f : GifsUnder(argv[i])) files.push_back(f);
  std::printf(
      "Median of %d fresh processes each; ratio = giflib / ours (target >= 2); best = giflib / "
      "floor.\n",
      kRounds);
  std::printf("| %-40s | %9s | %7s | %9s | %7s | %8s | %5s | %5s |\n", "file", "ours us", "faults",
              "giflib us", "faults", "floor us", "ratio", "best");
  for (const std::string& file : files) {
    std::vector<double> ours, oursFaults, theirs, theirFaults, floor;
    bool ok = true;
    for (int r = 0; r < kRounds && ok; ++r) {
      double ns = 0, faults = 0;
      ok = Run("ours", file, ns, faults);
      ours.push_back(ns);
      oursFaults.push_back(faults);
      ok = ok && Run("giflib", file, ns, faults);
      theirs.push_back(ns);
      theirFaults.push_back(faults);
      ok = ok && Run("floor", file, ns, faults);
      floor.push_back(ns);
    }
    if (!ok) continue;
    const double a = Median(ours), b = Median(theirs), c = Median(floor);
    std::printf("| %-40s | %9.1f | %7.0f | %9.1f | %7.0f | %8.1f | %5.2f | %5.2f |\n",
                std::filesystem::path(file).filename().string().c_str(), a / 1e3,
                Median(oursFaults), b / 1e3, Median(theirFaults), c / 1e3, b / a, b / c);
    std::fflush(stdout);
  }
  return 0;
}
