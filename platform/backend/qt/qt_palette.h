// The system colours the forms use, from the desktop's palette where one fits.
#pragma once

namespace qtbackend {

// Replaces the layer's classic defaults for menu, window text and the button
// colours; the desktop colour has no counterpart in Qt and stays classic.
void TakeDesktopColors();

}  // namespace qtbackend
