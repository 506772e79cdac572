// Qt's GIF reader through QImageReader: each read() gives the next frame
// composed over the ones before, as 32-bit pixels.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include "bench/compose/peer.h"

namespace compose_bench {

int QtDecode(std::span<const std::uint8_t> file, THashes*) {
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()),
                                             static_cast<qsizetype>(file.size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "gif");
  int frames = 0;
  QImage image;
  while (reader.read(&image)) {
    if (image.depth() != 32) image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ++frames;
  }
  return frames > 0 ? frames : -1;
}

}  // namespace compose_bench
