// A program of the desktop session for the end-to-end tests: it takes part in
// session management as an editor would. "refuse" holds unsaved work and
// cancels the end of the session when asked; "agree" lets it end. It writes
// what happens, a line each, to the file it is given.
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QSessionManager>
#include <QWidget>
#include <cstring>

namespace {

QString logPath;

void Note(const QByteArray& line) {
  QFile log(logPath);
  if (log.open(QIODevice::Append)) log.write(line + '\n');
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const bool refuse = std::strcmp(argv[1], "refuse") == 0;
  logPath = QString::fromLocal8Bit(argv[2]);
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  auto commit = [refuse](QSessionManager& manager) {
    manager.setRestartHint(QSessionManager::RestartNever);
    Note("asked");
    // As an editor with an unsaved document whose user chose Cancel.
    if (refuse && manager.allowsInteraction()) {
      manager.cancel();
      Note("refused");
    }
  };
  QObject::connect(&app, &QGuiApplication::commitDataRequest, commit);
  QObject::connect(&app, &QGuiApplication::saveStateRequest, [](QSessionManager& manager) {
    manager.setRestartHint(QSessionManager::RestartNever);
  });
  QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { Note("quit"); });
  QWidget window;
  window.setWindowTitle(refuse ? QStringLiteral("Unsaved work") : QStringLiteral("Saved work"));
  window.resize(200, 100);
  window.show();
  Note("started " + QByteArray::number(getpid()));
  return app.exec();
}
