// What the program gives back to the system once a menu, a dialog or the
// command it ran (a load) is over: it stays on the desktop all day, and what
// those left behind (freed heap, the code and fonts a dialog touched once,
// the start-up's code) would otherwise stay resident for good.
#pragma once

namespace qtbackend {

// Clears Qt's pixmap cache and the layer's kept blocks, returns malloc's free
// pages (every arena, the loader's threads' too), and asks the kernel to
// reclaim the clean file pages (libraries, fonts) that no other process
// maps; those used again come back at their next use, once.
void ReturnIdleMemory();

}  // namespace qtbackend
