// Conversions between the layer's values and Qt's.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>
#include <optional>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/graphics.h"

namespace qtbackend {

std::optional<vcl::TMouseButton> ToMouseButton(Qt::MouseButton button);
QColor ToQColor(COLORREF color);
COLORREF ToColorRef(const QColor& color);
// A glyph with its bottom-left pixel's colour drawn transparent, sharp at
// any scale (pixel_icon.h); null for an empty bitmap.
QIcon GlyphToQIcon(HBITMAP glyph);
// The nearest sans face at the font's pixel size.
QFont ToQFont(const vcl::TFont& font);
// "Description|pattern;pattern|..." as Qt name filters. Qt's own dialog
// matches them without regard to case, as the platform did.
QStringList ToNameFilters(const std::string& filter);
// The part of a hint before "|": what the tooltip shows.
QString ShortHint(const std::string& hint);
// ShowHint, taken from the parents while ParentShowHint is on.
bool EffectiveShowHint(const vcl::TControl& control);

}  // namespace qtbackend
