// Writes the application icon as a PNG for the desktop's menu.
#include <QImage>
#include <cstdio>

#include "shell/pixel_art.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
    return 2;
  }
  shell::TPixelArt art = shell::ApplicationIconArt();
  std::vector<std::uint32_t> pixels = shell::ToArgb(art);
  QImage image(art.width, art.height, QImage::Format_ARGB32);
  for (int y = 0; y < art.height; ++y) {
    for (int x = 0; x < art.width; ++x) image.setPixel(x, y, pixels[y * art.width + x]);
  }
  if (!image.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
