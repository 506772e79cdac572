/*
 * Stateless conversions of mouse buttons, colours, glyphs, fonts, file filters and hints from the
 * layer's form to Qt's, and in part back. Each works from its arguments alone, except that a
 * glyph's pixels are read through a gdi view and its icon is made by PixelArtIcon.
 */
#include "platform/backend/qt/qt_convert.h"

#include "platform/backend/qt/pixel_icon.h"

#include <QImage>
#include <QStringList>
#include <cstdlib>

namespace qtbackend {

std::optional<vcl::TMouseButton> ToMouseButton(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton:
      return vcl::TMouseButton::mbLeft;
    case Qt::RightButton:
      return vcl::TMouseButton::mbRight;
    case Qt::MiddleButton:
      return vcl::TMouseButton::mbMiddle;
    default:
      // Other buttons, such as back and forward, have no counterpart in this mapping.
      return std::nullopt;
  }
}

QColor ToQColor(COLORREF color) {
  return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

COLORREF ToColorRef(const QColor& color) {
  return RGB(static_cast<BYTE>(color.red()), static_cast<BYTE>(color.green()),
             static_cast<BYTE>(color.blue()));
}

QIcon GlyphToQIcon(HBITMAP glyph) {
  gdi::BitmapView view = gdi::ViewBitmap(glyph);
  if (view.bits == nullptr || view.width <= 0 || view.height <= 0) return {};
  QImage image(view.width, view.height, QImage::Format_ARGB32);
  // Anything but 32 bits is read as one bit per pixel, leftmost pixel in the highest bit: x = 10
  // is byte 1, mask 0x20.
  auto pixel = [&](int x, int y) -> std::uint32_t {
    const std::uint8_t* row = view.bits + view.stride * y;
    if (view.bitsPerPixel == 32) return reinterpret_cast<const std::uint32_t*>(row)[x];
    return (row[x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFFu : 0u;
  };
  const std::uint32_t transparent = pixel(0, view.height - 1) & 0xFFFFFFu;
  for (int y = 0; y < view.height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < view.width; ++x) {
      std::uint32_t rgb = pixel(x, y) & 0xFFFFFFu;
      // The source's top byte is ignored; every pixel becomes either fully clear or fully opaque.
      row[x] = rgb == transparent ? 0u : 0xFF000000u | rgb;
    }
  }
  return PixelArtIcon({image}, {image.size()});
}

QFont ToQFont(const vcl::TFont& font) {
  QFont result(QString::fromStdString(font.Name));
  // The platform's bitmap faces are not here; fontconfig finds the nearest.
  result.setStyleHint(QFont::SansSerif);
  // Height -13 gives 13 pixels and 16 gives 16 * 5 / 6 = 13. Height 1 would round to 0, which Qt
  // refuses, hence the minimum of 1. Height 0 keeps Qt's default size.
  if (font.Height < 0) {
    result.setPixelSize(-font.Height);
  } else if (font.Height > 0) {
    // A positive height counts the internal leading too.
    result.setPixelSize(std::max(1, font.Height * 5 / 6));
  }
  unsigned style = font.Style;
  result.setBold(style & static_cast<unsigned>(vcl::TFontStyle::fsBold));
  result.setItalic(style & static_cast<unsigned>(vcl::TFontStyle::fsItalic));
  result.setUnderline(style & static_cast<unsigned>(vcl::TFontStyle::fsUnderline));
  result.setStrikeOut(style & static_cast<unsigned>(vcl::TFontStyle::fsStrikeOut));
  return result;
}

QStringList ToNameFilters(const std::string& filter) {
  QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
  QStringList filters;
  // "Text|*.txt;*.log|All|*" becomes "Text (*.txt *.log)" and "All (*)". A last description
  // without a pattern is dropped.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      patterns << p.trimmed();
    }
    filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(QLatin1Char(' ')));
  }
  return filters;
}

QString ShortHint(const std::string& hint) {
  // Without a "|", find returns npos and substr keeps the whole hint.
  return QString::fromStdString(hint.substr(0, hint.find('|')));
}

bool EffectiveShowHint(const vcl::TControl& control) {
  // The walk ends at the first control that does not follow its parent, or at the topmost one,
  // whose own ShowHint then counts.
  const vcl::TControl* c = &control;
  while (c->ParentShowHint() && c->Parent() != nullptr) c = c->Parent();
  return c->ShowHint();
}

}  // namespace qtbackend
