// memory_bench [DIR...]: resident memory of a load and of the running gadget,
// each in a fresh process, per frame pixel, beside a QMovie gadget on the
// same files, and a player built on giflib beside them: the corpus
// animations, every animation in DIR (e.g. made by bench/make-inputs), two
// tiny files that ask for huge pictures, and the sparse ones of
// tests/data/sparse (a column on a huge screen, a restore-previous chain).
//   load:   a TGIFImage on a headless form, LoadFromFile (the gifframes way);
//           also what the layer holds for the frames' pictures and masks and
//           apart for the save-under copies of restore-previous frames
//   gadget: the control as the gadget shows it (103 x 70, stretched), loaded,
//           painted and played two passes
//   qmovie: a QMovie on a 103 x 70 scaled QLabel, played two passes
//   giflib: the frames composed on giflib's decoding, two passes
//           (bench/fresh_process/giflib_player.h)
// Both gadgets run with the same Qt application and headless backend, so
// their baselines match; figures are MiB above that baseline, and the
// gadgets' whole resident memory beside. Neither has a window, a display
// connection or the open dialog: bench/desktop/memory_desktop.py measures the
// real program on a display, as the user runs it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench/animation/control_player.h"
#include "bench/animation/qmovie_player.h"
#include "bench/fresh_process/giflib_player.h"
#include "bench/fresh_process/headless_control.h"
#include "bench/fresh_process/process_probe.h"
#include "gif/gif_image.h"
#include "platform/gdi/memory_budget.h"

namespace {

using namespace fresh_process;

using gdi::BitmapBytes;
using gdi::BitmapKind;

// An indexed composite shares the table of the frame whose indices it took.
constexpr std::uint64_t kTableBytes = 256 * 4;

int ChildLoad(const char* file) {
  HeadlessControl control;
  TGIFImage* gif = &control.Gif();
  const Resident base = ReadResident();
  const double live = double(gdi::LiveMemory());  // the form's surface
  RestartPeak();
  const double start = NowNs();
  if (!gif->LoadFromFile(file)) return 1;
  const double ms = (NowNs() - start) / 1e6;
  const Resident after = ReadResident();
  double pixels = 0;
  std::uint64_t saved = 0;
  std::set<const vcl::TBitmap*> counted;  // frames may share a copy
  for (int k = 1; k <= gif->FFrameCount; ++k) {
    const TFrame& f = *gif->Frame(k);
    pixels += double(f.FWidth) * f.FHeight;
    if (f.FSavedBitmap && counted.insert(f.FSavedBitmap.get()).second)
      saved += BitmapBytes(BitmapKind::kColor, f.FWidth, f.FHeight);
    if (f.FSavedMask && counted.insert(f.FSavedMask.get()).second)
      saved += BitmapBytes(BitmapKind::kMonochrome, f.FWidth, f.FHeight);
  }
  // The composite may hold the indices it took from frame 1: a byte a pixel.
  const bool indexed = gif->FImageDC && gdi::HoldsIndices(gdi::CurrentBitmap(gif->FImageDC));
  std::uint64_t composite =
      indexed
          ? BitmapBytes(BitmapKind::kIndexedDib, gif->FImageWidth, gif->FImageHeight) - kTableBytes
          : BitmapBytes(BitmapKind::kColor, gif->FImageWidth, gif->FImageHeight);
  if (gif->FMaskDC)
    composite += BitmapBytes(BitmapKind::kMonochrome, gif->FImageWidth, gif->FImageHeight);
  const double held = double(gdi::LiveMemory()) - live - double(composite) - double(saved);
  std::printf("%d %.0f %ld %ld %ld %.0f %.0f %.1f\n", gif->FFrameCount, pixels, base.nowKiB,
              after.peakKiB, after.nowKiB, held, double(saved), ms);
  return 0;
}

template <class Player>
int ChildGadget(Player make) {
  animation_bench::QtScope qt;
  animation_bench::HeadlessScope headless;
  const Resident base = ReadResident();
  RestartPeak();
  const double start = NowNs();
  auto player = make();
  if (!player->Loaded()) return 1;
  const double ms = (NowNs() - start) / 1e6;
  for (int k = 0; k < 2 * player->Frames(); ++k) player->ShowNextFrame();
  const Resident after = ReadResident();
  std::printf("%d %ld %ld %ld %.1f\n", player->Frames(), base.nowKiB, after.peakKiB, after.nowKiB,
              ms);
  return 0;
}

int ChildGiflib(const char* file) {
  const Resident base = ReadResident();
  RestartPeak();
  const double start = NowNs();
  const int frames = PlayWithGiflib(file, 2);
  if (frames < 0) return 1;
  const Resident after = ReadResident();
  std::printf("%d %ld %ld %ld %.1f\n", frames, base.nowKiB, after.peakKiB, after.nowKiB,
              (NowNs() - start) / 1e6);
  return 0;
}

std::vector<double> Numbers(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}

// 256 frames of 1400 x 1400 whose data ends at once (3.6 KB), and a
// 16384 x 16384 screen with one 1 x 1 frame (43 bytes).
std::string WriteTinyHuge(const std::string& dir, bool manyFrames) {
  std::vector<std::uint8_t> b = {'G', 'I', 'F', '8', '9', 'a'};
  auto word = [&](int v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  const int screen = manyFrames ? 1400 : 16384;
  word(screen);
  word(screen);
  b.insert(b.end(), {0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF});  // two colours
  const int frames = manyFrames ? 256 : 1;
  const int side = manyFrames ? 1400 : 1;
  for (int i = 0; i < frames; ++i) {
    b.push_back(0x2C);
    word(0);
    word(0);
    word(side);
    word(side);
    b.push_back(0);
    // Code size 2: a clear code, one pixel, the end code.
    b.insert(b.end(), {2, 2, 0x4C, 0x01, 0});
  }
  b.push_back(0x3B);
  const std::string path =
      dir + (manyFrames ? "/tiny-256x1400x1400-empty.gif" : "/tiny-16384-screen-1x1.gif");
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "load") == 0) return ChildLoad(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "gadget") == 0) {
    const std::string file = argv[2];
    return ChildGadget(
        [&] { return std::make_unique<animation_bench::ControlPlayer>(file, true); });
  }
  if (argc == 3 && std::strcmp(argv[1], "giflib") == 0) return ChildGiflib(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "qmovie") == 0) {
    const std::string file = argv[2];
    return ChildGadget(
        [&] { return std::make_unique<animation_bench::QMoviePlayer>(file, true, false); });
  }
  std::vector<std::string> files;
  for (const std::string& f : GifsUnder(VANTOREL_CORPUS)) files.push_back(f);
  for (int i = 1; i < argc; ++i)
    for (const std::string& f : GifsUnder(argv[i])) files.push_back(f);
  const std::string tmp = std::filesystem::temp_directory_path().string();
  files.push_back(WriteTinyHuge(tmp, true));
  files.push_back(WriteTinyHuge(tmp, false));
  // Tiny files whose frames draw sparsely into huge pictures.
  const std::vector<std::string> sparse = GifsUnder(VANTOREL_SPARSE);
  files.insert(files.end(), sparse.begin(), sparse.end());

  std::printf(
      "MiB above the process's baseline; B/px per frame pixel; held: the layer's count of the\n"
      "frames' pictures and masks (saved: restore-previous copies, apart); gadget/qmovie:\n"
      "settled after two passes, above the baseline and whole (RSS); ratio = gadget / qmovie\n"
      "settled RSS; giflib: a player on giflib's DGifGetLine and a calloc'ed canvas, its peak\n"
      "over two passes above its baseline (- where giflib refuses the file); peak/gl = gadget\n"
      "peak / giflib peak.\n");
  std::printf(
      "| %-31s | %6s | %7s | %9s | %9s | %6s | %6s | %8s | %8s | %8s | %8s | %8s | %8s | %8s | "
      "%5s | %8s | %6s |\n",
      "file", "frames", "Mpx", "load peak", "load sett", "held", "saved", "load ms", "gadget",
      "gad peak", "qmovie", "qm peak", "gad RSS", "qm RSS", "ratio", "giflib", "peak/gl");
  for (const std::string& file : files) {
    const std::vector<double> load = Numbers(RunChild({"load", file}));
    const bool tiny = file.rfind(tmp, 0) == 0 || file.rfind(VANTOREL_SPARSE, 0) == 0;
    if (load.size() < 8 || (load[0] < 2 && !tiny)) continue;  // animations only
    const std::vector<double> ours = Numbers(RunChild({"gadget", file}));
    const std::vector<double> qmovie = Numbers(RunChild({"qmovie", file}));
    const std::vector<double> giflib = Numbers(RunChild({"giflib", file}));
    const double px = load[1];
    auto mib = [](double kib) { return kib / 1024; };
    const bool both = ours.size() >= 5 && qmovie.size() >= 5;
    const double gadget = ours.size() >= 5 ? mib(ours[3] - ours[1]) : -1;
    const double gadgetPeak = ours.size() >= 5 ? mib(ours[2] - ours[1]) : -1;
    const double movie = qmovie.size() >= 5 ? mib(qmovie[3] - qmovie[1]) : -1;
    const double moviePeak = qmovie.size() >= 5 ? mib(qmovie[2] - qmovie[1]) : -1;
    const double gadgetRss = ours.size() >= 5 ? mib(ours[3]) : -1;
    const double movieRss = qmovie.size() >= 5 ? mib(qmovie[3]) : -1;
    char giflibPeak[16] = "-", peakRatio[16] = "-";
    if (giflib.size() >= 5) {
      const double peak = mib(giflib[2] - giflib[1]);
      std::snprintf(giflibPeak, sizeof giflibPeak, "%.1f", peak);
      if (gadgetPeak >= 0 && peak > 0)
        std::snprintf(peakRatio, sizeof peakRatio, "%.2f", gadgetPeak / peak);
    }
    std::string name = std::filesystem::path(file).filename().string();
    std::printf(
        "| %-31s | %6.0f | %7.2f | %9.1f | %9.1f | %6.2f | %6.2f | %8.1f | %8.1f | %8.1f | %8.1f "
        "| %8.1f | %8.1f | %8.1f | %5.2f | %8s | %6s |\n",
        name.c_str(), load[0], px / 1e6, mib(load[3] - load[2]), mib(load[4] - load[2]),
        px > 0 ? load[5] / px : 0.0, px > 0 ? load[6] / px : 0.0, load[7], gadget, gadgetPeak,
        movie, moviePeak, gadgetRss, movieRss, both ? gadgetRss / movieRss : 0.0, giflibPeak,
        peakRatio);
    std::fflush(stdout);
  }
  return 0;
}
