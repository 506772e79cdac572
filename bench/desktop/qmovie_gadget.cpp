// The peer: the least a Qt program does to play a GIF in the gadget's place,
// a QMovie in a frameless QLabel of the control's size, scaled.
#include <QApplication>
#include <QLabel>
#include <QMovie>
#include <QScreen>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qmovie_gadget FILE.gif\n");
    return 2;
  }
  QApplication app(argc, argv);
  QLabel label(nullptr, Qt::Window | Qt::FramelessWindowHint);
  label.setWindowTitle(QStringLiteral("qmovie_gadget"));
  label.setScaledContents(true);
  label.setFixedSize(103, 70);
  const int screenHeight = QGuiApplication::primaryScreen()->geometry().height();
  label.move(0, screenHeight - 101);
  QMovie movie(QString::fromLocal8Bit(argv[1]));
  if (!movie.isValid()) {
    std::fprintf(stderr, "qmovie_gadget: cannot read %s\n", argv[1]);
    return 1;
  }
  label.setMovie(&movie);
  movie.start();
  label.show();
  return app.exec();
}
