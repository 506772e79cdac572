/*
 * Builds icons that are resampled from source images each time Qt asks for a size. ToQIcon turns a
 * form's images into 32-bit QImages and picks the sizes to list, then PixelArtIcon drops null
 * images and gives the rest to an engine owned by the QIcon. Qt's paint and pixmap requests meet
 * in scaledPixmap, where Render picks one source and Sampled copies its pixels. The listed sizes
 * do not limit this: a size that is not listed is drawn too.
 */
#include "platform/backend/qt/pixel_icon.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

namespace qtbackend {
namespace {

// Nearest-neighbour sampling into `width` x `height`. Done here, not by
// QImage::scaled, which hands the work to Qt's thread pool: two threads
// started for a few icons would stay for half a minute.
QImage Sampled(const QImage& art, int width, int height) {
  QImage out(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    // The integer division keeps the source row below art.height(): from 16 rows to 48, rows 0 to
    // 2 read row 0 and row 47 reads row 15. The cast needs art with 32 bits per pixel.
    const auto* from = reinterpret_cast<const QRgb*>(art.constScanLine(y * art.height() / height));
    auto* to = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < width; ++x) to[x] = from[x * art.width() / width];
  }
  return out;
}

class TPixelArtEngine : public QIconEngine {
 public:
  TPixelArtEngine(std::vector<QImage> arts, QList<QSize> offered)
      : arts_(std::move(arts)), offered_(std::move(offered)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    // `rect` is in logical pixels, so 16x16 at scale 2 is rendered as 32x32 device pixels and
    // drawn into the same rectangle without being enlarged again.
    const qreal scale = painter->device() != nullptr ? painter->device()->devicePixelRatio() : 1.0;
    painter->drawPixmap(rect, scaledPixmap(rect.size() * scale, mode, state, scale));
  }
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1.0);
  }
  // `size` is in device pixels already.
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal) override {
    QPixmap pixmap = QPixmap::fromImage(Render(size));
    // Disabled is the one mode that changes the picture, through the style; the other modes and
    // both states share one look.
    if (mode == QIcon::Disabled && !pixmap.isNull() && QApplication::style() != nullptr) {
      QStyleOption option;
      pixmap = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
    }
    return pixmap;
  }
  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return offered_; }
  QIconEngine* clone() const override { return new TPixelArtEngine(*this); }
  bool isNull() override { return arts_.empty(); }
  QString key() const override { return QStringLiteral("vantorel-pixel-art"); }

 private:
  QImage Render(const QSize& size) const {
    // This also protects arts_.front() below.
    if (arts_.empty() || size.isEmpty()) return {};
    // The largest art that the size is a whole multiple of; else the largest
    // art that fits, or the smallest, sampled to the size.
    const QImage* exact = nullptr;
    const QImage* fits = nullptr;
    const QImage* smallest = &arts_.front();
    const auto area = [](const QImage& a) { return a.width() * a.height(); };
    // With arts of 16 and 32, size 48 takes the 16 tripled, although 32 fits too; 40 is a multiple
    // of neither and is sampled from 32; 8 is below both and takes 16.
    for (const QImage& art : arts_) {
      const int k = size.width() / art.width();
      if (k > 0 && art.size() * k == size && (exact == nullptr || area(art) > area(*exact)))
        exact = &art;
      if (art.width() <= size.width() && art.height() <= size.height() &&
          (fits == nullptr || area(art) > area(*fits)))
        fits = &art;
      if (area(art) < area(*smallest)) smallest = &art;
    }
    const QImage& from = exact != nullptr ? *exact : fits != nullptr ? *fits : *smallest;
    return Sampled(from, size.width(), size.height());
  }

  std::vector<QImage> arts_;
  QList<QSize> offered_;
};

}  // namespace

QIcon PixelArtIcon(std::vector<QImage> arts, QList<QSize> offered) {
  // A null image has width 0, by which Render would divide.
  std::erase_if(arts, [](const QImage& art) { return art.isNull(); });
  if (arts.empty()) return {};
  return QIcon(new TPixelArtEngine(std::move(arts), std::move(offered)));
}

QIcon ToQIcon(const vcl::TIcon& icon) {
  std::vector<QImage> arts;
  for (const vcl::TIconImage& image : icon.Images) {
    // The sizes are checked before the cast, and the pixel count before the copy, so that the loop
    // below never reads past the end of Pixels.
    if (image.Width <= 0 || image.Height <= 0 ||
        image.Pixels.size() < static_cast<std::size_t>(image.Width) * image.Height)
      continue;
    QImage art(image.Width, image.Height, QImage::Format_ARGB32);
    for (int y = 0; y < image.Height; ++y) {
      auto* row = reinterpret_cast<QRgb*>(art.scanLine(y));
      for (int x = 0; x < image.Width; ++x) row[x] = image.Pixels[y * image.Width + x];
    }
    arts.push_back(std::move(art));
  }
  QList<QSize> offered;
  for (const QSize& size : kWindowIconSizes) {
    // Both sides must grow by the same factor: a 16x32 image does not count for 32x32, since that
    // would be 2 across and 1 down.
    const bool whole = std::any_of(arts.begin(), arts.end(), [&](const QImage& art) {
      return size.width() % art.width() == 0 && size.height() % art.height() == 0 &&
             size.width() / art.width() == size.height() / art.height();
    });
    if (whole) offered << size;
  }
  // A lone 20x20 image divides none of the window sizes, so 20x20 itself is listed.
  if (offered.isEmpty()) {
    for (const QImage& art : arts) offered << art.size();
  }
  return PixelArtIcon(std::move(arts), std::move(offered));
}

}  // namespace qtbackend
