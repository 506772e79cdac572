/*
 * Builds the list of decoders the benchmark runs, in a fixed order, with the optional ones present
 * only when their macro is defined.
 */
#include "bench/compose/peer.h"

namespace compose_bench {

std::vector<TPeer> Peers() {
  std::vector<TPeer> peers{{"giflib", GiflibDecode}};
#ifdef VANTOREL_HAVE_WUFFS
  peers.push_back({"wuffs", WuffsDecode});
#endif
  peers.push_back({"stb", StbDecode});
#ifdef VANTOREL_HAVE_QT
  peers.push_back({"qt", QtDecode});
#endif
#ifdef VANTOREL_HAVE_PIXBUF
  peers.push_back({"gdk-pixbuf", PixbufDecode});
#endif
  return peers;
}

}  // namespace compose_bench
