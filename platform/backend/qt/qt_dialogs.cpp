// The popup menu, the open-file dialog and the error box.
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>

#include "platform/backend/qt/modal_loop.h"
#include "platform/backend/qt/qt_backend.h"
#include "platform/backend/qt/qt_convert.h"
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
  dialog.open();
  RunLayerLoopUntil([&] { return finished; });
  if (!finished) dialog.reject();
}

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
  popup.popup(QPoint(screen.x, screen.y));
  RunLayerLoopUntil([&] { return closed; });
  // A triggered action is reported after the menu hides.
  QCoreApplication::processEvents();
  if (!closed) popup.close();
  return chosen;
}

bool TQtBackend::ExecuteOpenDialog(vcl::TOpenDialog& dialog) {
  QFileDialog files;
  files.setWindowTitle(QString::fromStdString(dialog.Title()));
  // Qt's own dialog everywhere: the same filters, options and behaviour on
  // every desktop. The filter shows its description only, as on the platform.
  files.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
  files.setAcceptMode(QFileDialog::AcceptOpen);
  files.setFileMode((dialog.Options() & vcl::ofFileMustExist) ? QFileDialog::ExistingFile
                                                              : QFileDialog::AnyFile);
  QStringList filters = ToNameFilters(dialog.Filter());
  if (!filters.isEmpty()) files.setNameFilters(filters);
  if (!dialog.InitialDir().empty()) {
    files.setDirectory(QFile::decodeName(dialog.InitialDir().c_str()));
  }
  if (!dialog.DefaultExt().empty()) {
    files.setDefaultSuffix(QString::fromStdString(dialog.DefaultExt()));
  }
  // The last choice is where the next one starts.
  if (!dialog.FileName().empty()) files.selectFile(QFile::decodeName(dialog.FileName().c_str()));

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
