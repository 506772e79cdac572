// Qt's open dialog, as shown where the desktop offers none of its own: every
// detail column shows whole, and the filter hands both cases of its pattern
// to whatever dialog matches case-sensitively.
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>
#include <filesystem>
#include <fstream>

#include "platform/vcl/dialogs.h"
#include "tests/qt_backend/qt_fixture.h"

namespace qt_tests {
namespace {

using vcl::Application;

struct TShownColumns {
  QStringList filters;
  int viewport = 0;           // width of the view's visible area
  int length = 0;             // of all the columns together
  std::vector<int> cutShort;  // columns narrower than what they show
};

TEST_F(QtBackendTest, OpenDialogShowsEveryColumnWholeAndFiltersBothCases) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "vantorel-dialog-fit";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  for (const char* name : {"a-rather-long-name-for-a-picture.gif", "B.GIF"}) {
    std::ofstream(dir / name) << "GIF89a";
  }
  auto* dialog = vcl::Create<vcl::TOpenDialog>(Application);
  dialog->SetTitle("OPEN A GIF FILE");
  dialog->SetFilter("Gif Files|*.GIF");
  dialog->SetOptions(vcl::ofHideReadOnly | vcl::ofFileMustExist);
  dialog->SetInitialDir(dir.string());

  TShownColumns shown;
  Drive([&] {
    auto* files = Shown<QFileDialog>();
    if (files == nullptr) return false;
    auto* view = files->findChild<QTreeView*>("treeView");
    if (view == nullptr || view->model() == nullptr ||
        view->model()->rowCount(view->rootIndex()) < 2) {
      return false;
    }
    shown.filters = files->nameFilters();
    shown.viewport = view->viewport()->width();
    shown.length = view->header()->length();
    for (int column = 1; column < view->header()->count(); ++column) {
      if (view->header()->sectionSize(column) <
          static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column)) {
        shown.cutShort.push_back(column);
      }
    }
    files->reject();
    return true;
  });
  EXPECT_FALSE(dialog->Execute());
  EXPECT_EQ(shown.filters, QStringList{"Gif Files (*.GIF *.gif)"});
  EXPECT_LE(shown.length, shown.viewport);
  EXPECT_TRUE(shown.cutShort.empty()) << "column " << shown.cutShort.front() << " cut short";
}

}  // namespace
}  // namespace qt_tests
