// Runs the layer's message loop while a Qt popup or dialog is open, so that
// timers and paints go on behind it, as they do behind the platform's menus
// and dialogs.
#pragma once

#include <functional>

namespace qtbackend {

// Returns when `done` holds or the application terminates.
void RunLayerLoopUntil(const std::function<bool()>& done);

}  // namespace qtbackend
