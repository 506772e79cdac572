// The whole writer against giflib: our EncodeGIF (pixel read, palette
// extraction, LZW, the stream) on frames given as bitmaps, beside giflib's
// EGifPutImageDesc/EGifPutLine writing the same indices with the same colour
// tables, in the same run, timings interleaved. Prints median ns per pixel,
// giflib's time over ours, and the output sizes.
//
//   encode_gif_bench [BENCH_GIF_DIR] [--corpus=DIR] [--min-time=SECONDS]
//
// BENCH_GIF_DIR holds the output of bench/make-inputs; missing files are
// skipped. A file is written with one table when it has only a global one,
// else with a table per frame, as it came.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/encode_gif/bench_frames.h"
#include "bench/encode_gif/giflib_peer.h"
#include "gif/gif_image.h"
#include "platform/backend/headless/headless_backend.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"

namespace {

using namespace encode_gif_bench;
using Clock = std::chrono::steady_clock;

// Takes its samples by value, so the caller's order survives the sort. With an even count it
// returns the upper of the two middle values: four samples give v[2]. An empty vector gives 0.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The clock is read right before and right after f(), so whatever the caller prepares before the
// call stays out of the figure.
template <typename F>
double TimeNs(F&& f) {
  const auto start = Clock::now();
  f();
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

}  // namespace

// Each file is decoded to bitmaps, encoded once untimed, rewritten by giflib from that result, and
// only then timed on both sides in turn. A file that fails before the timing is reported on stderr
// and passed over, so the exit code is 0 even when nothing was measured.
int main(int argc, char** argv) {
  std::string corpus = VANTOREL_CORPUS;
  std::string benchDir;
  double minTime = 1.0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // rfind at position 0 can match only at the start, which makes it a prefix test; 9 and 11
    // below are the lengths of the two prefixes. Any other argument becomes the input directory,
    // and the last one given wins.
    if (a.rfind("--corpus=", 0) == 0) {
      corpus = a.substr(9);
    } else if (a.rfind("--min-time=", 0) == 0) {
      // atof yields 0 for text it cannot parse, which leaves the five-round minimum to end the
      // timing loop.
      minTime = std::atof(a.c_str() + 11);
    } else {
      benchDir = a;
    }
  }
  std::vector<std::pair<std::string, std::string>> files = {
      {corpus + "/harvesters.gif", "photo harvesters 1165x859"},
      {corpus + "/hibiscus.regular.gif", "photo hibiscus.regular 312x442"},
      {corpus + "/hibiscus.primitive.gif", "picture hibiscus.primitive"},
      {corpus + "/bricks-dither.gif", "photo bricks-dither 160x120"},
      {corpus + "/bricks-nodither.gif", "photo bricks-nodither 160x120"},
      {corpus + "/bricks-gray.gif", "photo bricks-gray 160x120"},
      {corpus + "/hat.gif", "photo hat 90x112"},
      {corpus + "/gifplayer-muybridge.gif", "anim gifplayer-muybridge x256"},
      {corpus + "/muybridge.gif", "anim muybridge x15"},
      {corpus + "/animated-red-blue.gif", "anim animated-red-blue x4"},
  };
  if (!benchDir.empty()) {
    // The first element spells out std::pair so that the list's element type can be deduced; the
    // bare braces after it convert to that type.
    for (auto [file, name] : {std::pair{"photo-2000x1500.gif", "gen photo 2000x1500"},
                              {"photo-2000x1500-interlaced.gif", "gen photo 2000x1500 interl."},
                              {"pan-640x480x100.gif", "gen pan 640x480 x100"},
                              {"screen-1024x768x150.gif", "gen screen 1024x768 x150"},
                              {"sprite-bg-480x360x60.gif", "gen sprite-bg 480x360 x60"},
                              {"sprite-prev-480x360x61.gif", "gen sprite-prev 480x360 x61"}})
      files.emplace_back(benchDir + "/" + file, name);
  }

  // Has to exist before the first LoadBenchFile, whose bitmaps need an application scope, and it
  // outlives them because each file's bitmaps die within the loop below.
  vcl::TApplicationScope scope(std::make_unique<headless::THeadlessBackend>());
  auto* form = vcl::Create<vcl::TForm>(vcl::Application);
  auto* writer = vcl::Create<TGIFImage>(form);

  std::printf("%-30s %-5s %9s %8s %8s %7s %10s %10s %7s\n", "input", "mode", "Mpixels", "ours",
              "giflib", "giflib/", "ours", "giflib", "size");
  std::printf("%-30s %-5s %9s %8s %8s %7s %10s %10s %7s\n", "", "", "", "ns/px", "ns/px", "ours",
              "data B", "data B", "ratio");
  for (const auto& [path, name] : files) {
    std::optional<TBenchFile> file = LoadBenchFile(path, name);
    if (!file) {
      std::fprintf(stderr, "skipped (missing or unreadable): %s\n", path.c_str());
      continue;
    }
    // One table when the source had no local ones.
    bool oneTable = true;
    {
      std::vector<std::uint8_t> probe;
      int err = 0;
      GifFileType* g = DGifOpenFileName(path.c_str(), &err);
      // One frame with its own colour map is enough to clear the flag.
      if (g && DGifSlurp(g) == GIF_OK)
        for (int k = 0; k < g->ImageCount; ++k)
          oneTable &= g->SavedImages[k].ImageDesc.ColorMap == nullptr;
      if (g) DGifCloseFile(g, &err);
    }
    TGIFEncodeInfo info = file->Info(oneTable);
    if (!writer->EncodeGIF(info)) {
      std::fprintf(stderr, "%s: EncodeGIF failed, status %d\n", name.c_str(), writer->FStatus);
      continue;
    }
    const bool wroteOneTable = info.FrameCount == 1 || info.OnePalette;
    // Copied out because the timing loop encodes with the same writer again, while these bytes are
    // still needed for the size column.
    const std::vector<std::uint8_t> ours(writer->FStream->Memory(),
                                         writer->FStream->Memory() + writer->FStream->Size());
    std::optional<TPeerInput> peer = DecodeForPeer(ours);
    std::vector<std::uint8_t> theirs;
    // Total is 0 when the decode failed as well as when the write failed, so the one test below
    // covers both, and past it *peer can be dereferenced.
    const TSizes theirSizes = peer ? GiflibWrite(*peer, theirs) : TSizes{};
    if (theirSizes.Total == 0) {
      std::fprintf(stderr, "%s: giflib could not rewrite our stream\n", name.c_str());
      continue;
    }

    std::vector<double> oursNs, theirsNs;
    double spentOurs = 0, spentTheirs = 0;
    // Runs until there are five rounds and both sides have used up minTime, so the faster side
    // sets the count. With one second, 2 ms for ours and 4 ms for giflib give 500 rounds; at 0.5
    // ms each, 2000 would be needed and the cap stops it at 1000.
    while (oursNs.size() < 5 || spentOurs < minTime * 1e9 || spentTheirs < minTime * 1e9) {
      // Built anew for each round, outside the timed lambda, so that its cost is not charged to
      // our side.
      TGIFEncodeInfo again = file->Info(oneTable);
      oursNs.push_back(TimeNs([&] { writer->EncodeGIF(again); }));
      // The untimed write above has already grown this buffer, and clear() keeps the capacity, so
      // the timed writes do not pay for growing it again.
      theirsNs.push_back(TimeNs([&] { GiflibWrite(*peer, theirs); }));
      spentOurs += oursNs.back();
      spentTheirs += theirsNs.back();
      if (oursNs.size() >= 1000) break;
    }
    const double o = Median(oursNs) / file->Pixels;
    const double t = Median(theirsNs) / file->Pixels;
    const std::size_t ourData = ImageDataBytes(ours);
    // A time ratio above 1 means ours is faster; a size ratio below 1 means our image data is
    // smaller.
    std::printf("%-30s %-5s %9.3f %8.2f %8.2f %7.2f %10zu %10zu %7.4f\n", name.c_str(),
                wroteOneTable ? "one" : "local", file->Pixels / 1e6, o, t, t / o, ourData,
                theirSizes.ImageData, double(ourData) / double(theirSizes.ImageData));
    std::fflush(stdout);
  }
  return 0;
}
