// The popup menu, the open-file dialog and the error box.
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTreeView>
#include <algorithm>
#include <array>

#include "platform/backend/qt/qt_backend.h"
#include "platform/backend/qt/qt_convert.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/menus.h"

namespace qtbackend {
namespace {

// Shows a dialog application-modal and waits for it, the layer's loop
// running meanwhile; closes it if the program ends first.
void RunDialog(TQtBackend& backend, QDialog& dialog) {
  bool finished = false;
  QObject::connect(&dialog, &QDialog::finished, [&finished] { finished = true; });
  dialog.setWindowModality(Qt::ApplicationModal);
  backend.PrepareTopLevel(dialog);
  const QPointer<QWidget> returnTo = QApplication::activeWindow();
  const TQtBackend::TIdleHold hold(backend);
  dialog.open();
  if (vcl::Application != nullptr) vcl::Application->RunUntil([&] { return finished; });
  if (!finished) dialog.reject();
  backend.ReturnActivation(returnTo, dialog);
}

// A desktop's dialog may match patterns case-sensitively, where the
// platform's matched "*.GIF" in any case: each pattern is given in both.
QStringList WithBothCases(const QStringList& filters) {
  QStringList out;
  for (const QString& filter : filters) {
    qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    if (open < 0 || !filter.endsWith(QLatin1Char(')'))) {
      out << filter;
      continue;
    }
    QStringList patterns;
    for (const QString& p : filter.mid(open + 1, filter.size() - open - 2)
                                .split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      for (const QString& variant : {p, p.toUpper(), p.toLower()}) {
        if (!patterns.contains(variant)) patterns << variant;
      }
    }
    out << filter.left(open + 1) + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return out;
}

// Qt's own dialog opens with detail columns too narrow for what they show
// (Size, Type and Date Modified cut short): they fit their contents, and the
// dialog is widened until they all show with the name, within the screen,
// as it is shown (only then are the panes of its splitter laid out). A
// desktop's dialog has no such view and sizes itself.
class TColumnFitter : public QObject {
 public:
  explicit TColumnFitter(QFileDialog& files) : files_(files) { files.installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &files_ && event->type() == QEvent::Show && !fitted_) {
      fitted_ = true;
      Fit();
    }
    return false;
  }

 private:
  void Fit() {
    auto* view = files_.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (view == nullptr) return;
    QHeaderView* header = view->header();
    if (header->count() < 4) return;
    // The widest of what each column usually shows, in the view's font.
    const QFontMetrics metrics(view->font());
    const QLocale locale = QLocale::system();
    const std::array<QString, 3> samples{
        locale.formattedDataSize(qint64{1023} * 1024 + 1013),  // "1023.99 KiB"
        QStringLiteral("GIF image"),
        locale.toString(QDateTime(QDate(2026, 12, 28), QTime(23, 58, 58)), QLocale::ShortFormat)};
    const int padding = 3 * metrics.averageCharWidth();
    int wanted = header->sectionSize(0) + 2 * view->frameWidth() +
                 view->verticalScrollBar()->sizeHint().width();
    for (int column = 1; column < 4; ++column) {
      header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
      wanted += std::max(header->sectionSizeHint(column),
                         metrics.horizontalAdvance(samples[column - 1]) + padding);
    }
    const QSize frame = files_.size();
    int width = frame.width() + std::max(0, wanted - view->width());
    int height = std::max(frame.height(), width * 5 / 8);
    if (QScreen* screen = files_.screen()) {
      width = std::min(width, screen->availableGeometry().width());
      height = std::min(height, screen->availableGeometry().height());
    }
    files_.resize(width, height);
  }

  QFileDialog& files_;
  bool fitted_ = false;
};

}  // namespace

vcl::TMenuItem* TQtBackend::TrackPopupMenu(vcl::TPopupMenu& menu, POINT screen) {
  QMenu popup;
  vcl::TMenuItem* chosen = nullptr;
  for (int i = 0; i < menu.Count(); ++i) {
    vcl::TMenuItem* item = menu.Items(i);
    if (item->IsSeparator()) {
      popup.addSeparator();
      continue;
    }
    // "&" marks the access letter in Qt too.
    QAction* action = popup.addAction(QString::fromStdString(item->Caption()));
    action->setEnabled(item->Enabled());
    QObject::connect(action, &QAction::triggered, [&chosen, item] { chosen = item; });
  }
  bool closed = false;
  QObject::connect(&popup, &QMenu::aboutToHide, [&closed] { closed = true; });
  {
    const TIdleHold hold(*this);
    popup.popup(QPoint(screen.x, screen.y));
    if (vcl::Application != nullptr) vcl::Application->RunUntil([&] { return closed; });
  }
  // A triggered action is reported after the menu hides.
  QCoreApplication::processEvents();
  if (!closed) popup.close();
  return chosen;
}

bool TQtBackend::ExecuteOpenDialog(vcl::TOpenDialog& dialog) {
  QFileDialog files;
  files.setWindowTitle(QString::fromStdString(dialog.Title()));
  // The desktop's own dialog where its Qt platform theme offers one (GTK's,
  // the XDG portal's), else Qt's. The filter shows its description only, as
  // on the platform.
  files.setOptions(QFileDialog::HideNameFilterDetails);
  files.setAcceptMode(QFileDialog::AcceptOpen);
  files.setFileMode((dialog.Options() & vcl::ofFileMustExist) ? QFileDialog::ExistingFile
                                                              : QFileDialog::AnyFile);
  QStringList filters = WithBothCases(ToNameFilters(dialog.Filter()));
  if (!filters.isEmpty()) files.setNameFilters(filters);
  if (!dialog.InitialDir().empty()) {
    files.setDirectory(QFile::decodeName(dialog.InitialDir().c_str()));
  }
  if (!dialog.DefaultExt().empty()) {
    files.setDefaultSuffix(QString::fromStdString(dialog.DefaultExt()));
  }
  // The last choice is where the next one starts.
  if (!dialog.FileName().empty()) files.selectFile(QFile::decodeName(dialog.FileName().c_str()));

  TColumnFitter fitter(files);

  RunDialog(*this, files);
  if (files.result() != QDialog::Accepted || files.selectedFiles().isEmpty()) return false;
  QString path = QFileInfo(files.selectedFiles().first()).absoluteFilePath();
  dialog.SetFileName(QFile::encodeName(path).toStdString());
  return true;
}

void TQtBackend::ShowErrorBox(const std::string& caption, const std::string& text) {
  QMessageBox box(QMessageBox::Critical, QString::fromStdString(caption),
                  QString::fromStdString(text), QMessageBox::Ok);
  RunDialog(*this, box);
}

}  // namespace qtbackend
