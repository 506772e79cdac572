// The stored pictures of the two forms, made from the program's pixel art.
#pragma once

#include "platform/vcl/forms.h"
#include "platform/vcl/graphics.h"
#include "shell/pixel_art.h"

namespace shell {

// Fills `bitmap` with `art` as a screen-compatible bitmap.
void LoadBitmap(vcl::TBitmap& bitmap, const TPixelArt& art);
// The icons with every size they are drawn at.
vcl::TIcon ApplicationIcon();
vcl::TIcon ShutdownBarIcon();

}  // namespace shell
