// Coordinates worked out in 64 bits and cut to the LONG range, so that
// bounds near the ends of the int range never overflow.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/gdi/gdi.h"

namespace gdi {

inline LONG Saturate(std::int64_t v) {
  return static_cast<LONG>(std::clamp<std::int64_t>(v, std::numeric_limits<LONG>::min(),
                                                    std::numeric_limits<LONG>::max()));
}

}  // namespace gdi
