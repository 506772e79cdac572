// Which session manager ends the session, from the names that have an owner
// on the session bus and XDG_CURRENT_DESKTOP; no bus.
#include "platform/backend/qt/session_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qt_tests {
namespace {

using qtbackend::TSessionManager;

constexpr const char* kGnome = "org.gnome.SessionManager";
constexpr const char* kKsmserver = "org.kde.ksmserver";
constexpr const char* kXfce = "org.xfce.SessionManager";
constexpr const char* kLxqt = "org.lxqt.session";

TEST(SessionManagerChoice, TheOneThatRunsAndTheDesktopBreaksATie) {
  struct Case {
    std::vector<std::string> owned;
    const char* desktop;
    TSessionManager expected;
  };
  const Case cases[] = {
      {{}, "", TSessionManager::None},
      {{":1.7", "org.freedesktop.Notifications"}, "GNOME", TSessionManager::None},
      // Started on demand only: no owner unless ksmserver runs.
      {{"org.kde.Shutdown"}, "KDE", TSessionManager::None},
      // A name that merely begins like one.
      {{"org.gnome.SessionManager.Presence", "org.xfce.SessionManagerX"},
       "",
       TSessionManager::None},
      {{":1.2", kXfce}, "", TSessionManager::Xfce},
      {{kLxqt}, "GNOME", TSessionManager::Lxqt},
      {{kKsmserver}, "", TSessionManager::Plasma},
      // The desktop naming one that does not run changes nothing.
      {{kXfce}, "KDE", TSessionManager::Xfce},
      // A tie: the fixed order, unless the desktop names one.
      {{kXfce, kGnome, kLxqt, kKsmserver}, "", TSessionManager::Gnome},
      {{kLxqt, kXfce}, "Unity", TSessionManager::Xfce},
      {{kGnome, kXfce}, "XFCE", TSessionManager::Xfce},
      {{kGnome, kXfce}, "xfce", TSessionManager::Xfce},
      {{kGnome, kKsmserver}, "KDE", TSessionManager::Plasma},
      {{kKsmserver, kGnome}, "ubuntu:GNOME", TSessionManager::Gnome},
      {{kXfce, kGnome}, "X-Cinnamon", TSessionManager::Gnome},
      {{kXfce, kGnome}, "Budgie:GNOME", TSessionManager::Gnome},
      {{kXfce, kGnome}, "MATE", TSessionManager::Gnome},
      // The first of the list that runs.
      {{kXfce, kLxqt}, "LXQt:XFCE", TSessionManager::Lxqt},
      {{kXfce, kLxqt}, "KDE:XFCE:LXQt", TSessionManager::Xfce},
      {{kXfce, kLxqt}, "::LXQt:", TSessionManager::Lxqt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qtbackend::ChooseSessionManager(c.owned, c.desktop), c.expected)
        << "desktop " << c.desktop << ", " << c.owned.size() << " names";
  }
}

TEST(SessionManagerChoice, MateAndCinnamonByTheirRequestMethods) {
  const char* gnome = R"(<node><interface name="org.gnome.SessionManager">
    <method name="Logout"><arg type="u" name="mode" direction="in"/></method>
    <method name="Reboot"/><method name="Shutdown"/><method name="CanShutdown"/>
    </interface></node>)";
  const char* mate = R"(<node><interface name="org.gnome.SessionManager">
    <method name="Logout"><arg type="u" name="mode" direction="in"/></method>
    <method name="Shutdown"/><method name="RequestShutdown"/><method name="RequestReboot"/>
    </interface></node>)";
  EXPECT_EQ(qtbackend::GnomeOrMate(gnome), TSessionManager::Gnome);
  EXPECT_EQ(qtbackend::GnomeOrMate(mate), TSessionManager::Mate);
  // No answer: the calls that both have keep their one form.
  EXPECT_EQ(qtbackend::GnomeOrMate(""), TSessionManager::Gnome);
}

}  // namespace
}  // namespace qt_tests
