// Writes the application icon into a hicolor theme tree for the desktop's
// menu: OUTDIR/NxN/apps/vantorel.png for every size the desktops ask for,
// and OUTDIR/scalable/apps/vantorel.svg (from the 32-pixel art).
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <array>
#include <cstdio>
#include <span>

#include "shell/pixel_art.h"

namespace {

constexpr std::array kSizes{16, 22, 24, 32, 48, 64, 128, 256};

QImage ArtImage(const shell::TPixelArt& art) {
  std::vector<std::uint32_t> pixels = shell::ToArgb(art);
  QImage image(art.width, art.height, QImage::Format_ARGB32);
  for (int y = 0; y < art.height; ++y) {
    for (int x = 0; x < art.width; ++x) image.setPixel(x, y, pixels[y * art.width + x]);
  }
  return image;
}

// Whole multiples of an art (the largest that fits) keep its pixels sharp;
// other sizes are an area average of the large art's sharp copy, which is
// what a drawn icon would be.
QImage Sized(std::span<const QImage> arts, int size) {
  for (const QImage& art : arts) {
    if (size % art.width() == 0)
      return art.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  }
  const QImage& large = arts.front();
  QImage sharp = large.scaled(large.width() * 8, large.height() * 8, Qt::IgnoreAspectRatio,
                              Qt::FastTransformation);
  return sharp.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// One square per pixel, runs of a row merged, edges kept crisp.
QString Svg(const shell::TPixelArt& art) {
  QString out = QStringLiteral(
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %1 %2\" "
                    "width=\"%1\" height=\"%2\" shape-rendering=\"crispEdges\">\n")
                    .arg(art.width)
                    .arg(art.height);
  for (int y = 0; y < art.height; ++y) {
    const char* row = art.rows[y];
    for (int x = 0; x < art.width;) {
      int end = x + 1;
      while (end < art.width && row[end] == row[x]) ++end;
      if (row[x] != '_') {
        out += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"1\" fill=\"#%4\"/>\n")
                   .arg(x)
                   .arg(y)
                   .arg(end - x)
                   .arg(shell::PaletteRgb(row[x]), 6, 16, QLatin1Char('0'));
      }
      x = end;
    }
  }
  return out + QStringLiteral("</svg>\n");
}

bool Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
    return 2;
  }
  const QString root = QString::fromLocal8Bit(argv[1]);
  const shell::TPixelArt art = shell::ApplicationIconArt();
  // Largest first.
  const std::array images{ArtImage(art), ArtImage(shell::ApplicationIconSmallArt())};
  for (int size : kSizes) {
    const QString dir = QStringLiteral("%1/%2x%2/apps").arg(root).arg(size);
    const QString path = dir + QStringLiteral("/vantorel.png");
    if (!QDir().mkpath(dir) || !Sized(images, size).save(path, "PNG")) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(path));
      return 1;
    }
  }
  const QString dir = root + QStringLiteral("/scalable/apps");
  const QString path = dir + QStringLiteral("/vantorel.svg");
  if (!QDir().mkpath(dir) || !Write(path, Svg(art).toUtf8())) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(path));
    return 1;
  }
  return 0;
}
