// Icons of pixel art: every size drawn from the picture's own pixels at a
// whole multiple, so that they stay sharp at any desktop scale.
#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QSize>
#include <vector>

#include "platform/vcl/forms.h"

namespace qtbackend {

// The sizes a window's icon offers the window manager, in logical pixels
// (a desktop at scale 2 gets each at twice as many device pixels).
inline const QList<QSize> kWindowIconSizes{{16, 16}, {32, 32}, {48, 48}, {64, 64}};

// `arts` (non-premultiplied ARGB, any sizes) as one icon. A size is drawn
// from the largest art that it is a whole multiple of, each art pixel a
// square of pixels; other sizes are sampled from the largest art that fits
// (or the smallest). `offered`: what the icon lists as its sizes.
QIcon PixelArtIcon(std::vector<QImage> arts, QList<QSize> offered);

// A form's icon: the kWindowIconSizes that are whole multiples of one of
// its images, else the images' own sizes.
QIcon ToQIcon(const vcl::TIcon& icon);

}  // namespace qtbackend
