// One Qt application on the offscreen platform for every test; no bus at all.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::setenv("QT_QPA_PLATFORM", "offscreen:configfile=" VANTOREL_SCREEN_CONFIG, 1);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  // A bus that is not there: no test can reach the machine's session manager.
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/vantorel-test-bus", 1);
  std::filesystem::path runtime = std::filesystem::temp_directory_path() / "vantorel-qt-tests";
  std::filesystem::create_directories(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  // The user's configuration, where Qt's dialogs would keep what they store.
  std::filesystem::create_directories(runtime / "config");
  ::setenv("XDG_CONFIG_HOME", (runtime / "config").c_str(), 1);
  int qtArgc = 1;
  char name[] = "qt_backend_tests";
  char* qtArgv[] = {name, nullptr};
  QApplication app(qtArgc, qtArgv);
  return RUN_ALL_TESTS();
}
