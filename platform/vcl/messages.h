// Window messages the layer dispatches to message handlers.
#pragma once

#include <cstdint>

#include "platform/gdi/gdi.h"

namespace vcl {

inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_NCHITTEST = 0x0084;

struct TMessage {
  UINT Msg = 0;
  std::intptr_t Result = 0;
};

struct TWMPaint : TMessage {
  HDC DC = 0;
};

// XPos, YPos: the point in screen coordinates.
struct TWMNCHitTest : TMessage {
  int XPos = 0;
  int YPos = 0;
};

}  // namespace vcl
