// The open dialog, the error box and the popup menu: what they show, what
// they return, and that timers go on behind them.
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/vcl/dialogs.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/sysutils.h"
#include "tests/qt_backend/qt_fixture.h"

namespace qt_tests {
namespace {

using vcl::Application;

// Names the dialog lists, once its directory has been read.
std::set<std::string> Listed(QFileDialog& files) {
  std::set<std::string> names;
  auto* view = files.findChild<QAbstractItemView*>("listView");
  // An empty set doubles as "not ready yet": the caller polls again until enough names are there.
  if (view == nullptr || view->model() == nullptr) return names;
  QAbstractItemModel* model = view->model();
  // Rows are counted under the view's root index, so only the entries of the directory on show are
  // read, not the rest of the model's tree.
  for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
    names.insert(model->index(row, 0, view->rootIndex()).data().toString().toStdString());
  }
  return names;
}

TEST_F(QtBackendTest, OpenDialogListsGifFilesOfAnyCaseAndGivesTheFullPath) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "vantorel-open-dialog";
  // The directory name is fixed, so files left by an earlier run would turn up in the listing.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // Three names differ only in the case of the extension and must be listed; e.gifx checks that
  // the pattern has to match to the end of the name.
  for (const char* name : {"a.gif", "B.GIF", "c.Gif", "d.png", "e.gifx"}) {
    std::ofstream(dir / name) << "GIF89a";
  }
  auto* dialog = vcl::Create<vcl::TOpenDialog>(Application);
  dialog->SetTitle("OPEN A GIF FILE");
  // Label and pattern are split at the bar: the type box is expected to show just "Gif Files".
  dialog->SetFilter("Gif Files|*.GIF");
  dialog->SetOptions(vcl::ofHideReadOnly | vcl::ofFileMustExist);
  dialog->SetInitialDir(dir.string());

  std::set<std::string> listed;
  QString title, type;
  bool existingOnly = false;
  // Set up before Execute, which does not return until the dialog closes. A step that returns
  // false is tried again later.
  Drive([&] {
    auto* files = Shown<QFileDialog>();
    if (files == nullptr) return false;
    listed = Listed(*files);
    // The directory is read in the background, so fewer than three names means the listing is
    // still filling up.
    if (listed.size() < 3) return false;
    title = files->windowTitle();
    type = files->findChild<QComboBox*>("fileTypeCombo")->currentText();
    existingOnly = files->fileMode() == QFileDialog::ExistingFile;
    // Typed, as a user does: selectFile leaves the name out while the name
    // box has the focus, which it gets at some point after the dialog shows.
    auto* name = files->findChild<QLineEdit*>("fileNameEdit");
    if (name == nullptr) return false;
    name->setText("B.GIF");
    // QFileDialog declares accept protected, while in QDialog it is public. The call is virtual,
    // so the file dialog's own checks on the typed name still run.
    static_cast<QDialog*>(files)->accept();  // as the Open button does
    return !files->isVisible();              // else it took nothing: again next time
  });
  ASSERT_TRUE(dialog->Execute());
  EXPECT_EQ(listed, (std::set<std::string>{"a.gif", "B.GIF", "c.Gif"}));
  EXPECT_EQ(title, "OPEN A GIF FILE");
  EXPECT_EQ(type, "Gif Files");
  EXPECT_TRUE(existingOnly);
  EXPECT_EQ(dialog->FileName(), (dir / "B.GIF").string());

  // Cancelled: false, and the name stays.
  QString startedIn;
  Drive([&] {
    auto* files = Shown<QFileDialog>();
    if (files == nullptr) return false;
    startedIn = files->directory().absolutePath();
    files->reject();
    return true;
  });
  EXPECT_FALSE(dialog->Execute());
  EXPECT_EQ(startedIn.toStdString(), dir.string());
  EXPECT_EQ(dialog->FileName(), (dir / "B.GIF").string());

  // The program keeps no settings: the dialog stored nothing of its own.
  const std::filesystem::path config = std::getenv("XDG_CONFIG_HOME");
  // QtProject.conf is where Qt's file dialog saves its own state, such as history and layout.
  EXPECT_FALSE(std::filesystem::exists(config / "QtProject.conf"));
}

// Counts the ticks of a 10 ms timer, so that a test can tell whether timers still fire while a box
// or menu is open.
class TimerBehind {
 public:
  TimerBehind() {
    timer_->SetInterval(10);
    timer_->OnTimer = [this](vcl::TObject*) { ++ticks; };
    timer_->SetEnabled(true);
  }
  int ticks = 0;

 private:
  vcl::TTimer* timer_ = vcl::Create<vcl::TTimer>(Application);
};

TEST_F(QtBackendTest, ErrorBoxIsCaptionedWithTheTitleWhileTimersGoOn) {
  Application->SetTitle("Vantorel");
  TimerBehind timer;
  QString caption, text;
  Drive([&] {
    auto* box = Shown<QMessageBox>();
    // The box stays open until three ticks have come in; with timers stalled behind it, this step
    // would never get to press Ok.
    if (box == nullptr || timer.ticks < 3) return false;
    caption = box->windowTitle();
    text = box->text();
    box->button(QMessageBox::Ok)->click();
    return true;
  });
  Application->HandleException(vcl::EFOpenError("/pictures/locked.gif"));
  EXPECT_EQ(caption, "Vantorel");
  EXPECT_EQ(text, "Cannot open file /pictures/locked.gif.");
  EXPECT_GE(timer.ticks, 3);
}

TEST_F(QtBackendTest, PopupMenuShowsItsItemsAndRunsTheChosenOne) {
  auto* menu = vcl::Create<vcl::TPopupMenu>(Application);
  std::vector<std::string> clicked;
  for (const char* caption : {"Animate", "&Stop Animation", "-", "&Close"}) {
    auto* item = vcl::Create<vcl::TMenuItem>(Application);
    item->SetCaption(caption);
    // The caption is captured by value because the loop variable is gone by the time an item is
    // clicked; the string literal it points to lives on.
    item->OnClick = [&clicked, caption](vcl::TObject*) { clicked.push_back(caption); };
    menu->Add(item);
  }
  TimerBehind timer;
  std::vector<std::string> shown;
  QPoint at;
  Drive([&] {
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (popup == nullptr || timer.ticks < 3) return false;
    at = popup->pos();
    for (QAction* a : popup->actions())
      shown.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    // The separator counts as an action, so index 3 is "&Close". Triggering an action from code
    // does not close the menu, hence the explicit close.
    popup->actions()[3]->trigger();
    popup->close();
    return true;
  });
  menu->Popup(200, 150);
  // Lets queued events run before the checks, so that a click delivered through the event queue is
  // counted too.
  Application->ProcessMessages();
  EXPECT_EQ(shown, (std::vector<std::string>{"Animate", "&Stop Animation", "-", "&Close"}));
  // Qt shifts a popup that would not fit on the screen, so the point must leave room for the whole
  // menu.
  EXPECT_EQ(at, QPoint(200, 150));
  EXPECT_EQ(clicked, std::vector<std::string>{"&Close"});
  EXPECT_GE(timer.ticks, 3);
}

}  // namespace
}  // namespace qt_tests
