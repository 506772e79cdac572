// animation_ticks FILE [stretched|own-size] [TICKS]: only our side of the
// animation benchmark, for instruction counts under callgrind. A whole pass
// runs first; collection is on for the TICKS ticks after it (run with
// --collect-atstart=no), and the count per tick is the total over TICKS.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include "bench/animation/control_player.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [stretched|own-size] [TICKS]\n", argv[0]);
    return 2;
  }
  const bool stretched = argc < 3 || std::strcmp(argv[2], "own-size") != 0;
  const int ticks = argc > 3 ? std::atoi(argv[3]) : 100;
  animation_bench::HeadlessScope headless;
  animation_bench::ControlPlayer player(argv[1], stretched);
  if (!player.Loaded()) {
    std::fprintf(stderr, "cannot load %s\n", argv[1]);
    return 1;
  }
  for (int k = 0; k <= player.Frames(); ++k) player.ShowNextFrame();
  CALLGRIND_TOGGLE_COLLECT;
  for (int k = 0; k < ticks; ++k) player.ShowNextFrame();
  CALLGRIND_TOGGLE_COLLECT;
  std::printf("%d ticks\n", ticks);
  return 0;
}
