// The credit text that every written stream carries in its last comment
// extension, before the trailer.
#pragma once

#include <string_view>

inline constexpr std::string_view kGIFCredit =
    "Written by the Vantorel GIF control\r\nExact palettes, LZW image data\r\n";
