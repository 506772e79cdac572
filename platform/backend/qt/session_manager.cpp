/*
 * Works out from plain data which session manager to ask and what to send it, keeping no state
 * between calls. ChooseSessionManager matches the owned bus names against a fixed table, with the
 * desktop list deciding between several matches. Its Gnome result is provisional, since MATE's
 * manager owns the same name: the caller passes the object's introspection to GnomeOrMate before
 * EndCall builds the message.
 */
#include "platform/backend/qt/session_manager.h"

#include <algorithm>
#include <cctype>

#include "platform/user32/user32.h"

namespace qtbackend {
namespace {

struct TCandidate {
  TSessionManager manager;
  std::string_view presence;                 // has an owner while the manager runs
  // Unfilled places stay empty views: the KDE row has one name and three empties, which the search
  // has to skip.
  std::array<std::string_view, 4> desktops;  // XDG_CURRENT_DESKTOP names
};

// The fixed order of choice.
constexpr std::array<TCandidate, 4> kCandidates{{
    {TSessionManager::Gnome, kGnomeService, {"GNOME", "Budgie", "MATE", "X-Cinnamon"}},
    {TSessionManager::Plasma, "org.kde.ksmserver", {"KDE"}},
    {TSessionManager::Xfce, "org.xfce.SessionManager", {"XFCE"}},
    {TSessionManager::Lxqt, "org.lxqt.session", {"LXQt"}},
}};

// The casts matter because std::tolower is undefined for negative values, which a plain char may
// hold.
bool SameName(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

bool Runs(const TCandidate& candidate, std::span<const std::string> owned) {
  return std::ranges::find(owned, candidate.presence) != owned.end();
}

enum TAction { kLogOff, kReboot, kShutdown };

// Reboot is tested first, so both bits together give kReboot; flags with neither bit give kLogOff.
TAction ActionOf(unsigned flags) {
  if (flags & EWX_REBOOT) return kReboot;
  if (flags & EWX_SHUTDOWN) return kShutdown;
  return kLogOff;
}

}  // namespace

TSessionManager ChooseSessionManager(std::span<const std::string> owned,
                                     std::string_view currentDesktop) {
  // Takes one entry per round. For "ubuntu:GNOME", colon is 6, which yields "ubuntu" and leaves
  // "GNOME"; then find returns npos, colon is clamped to 5, and removing 5 characters ends the
  // loop. The list's order outranks the table's: "KDE:GNOME" with both managers running gives
  // Plasma.
  for (std::string_view rest = currentDesktop; !rest.empty();) {
    std::size_t colon = std::min(rest.find(':'), rest.size());
    std::string_view desktop = rest.substr(0, colon);
    rest.remove_prefix(std::min(colon + 1, rest.size()));
    for (const TCandidate& candidate : kCandidates) {
      // Without the empty check, the empty first entry of ":KDE" would match the unused places in
      // a row such as Xfce's.
      if (Runs(candidate, owned) &&
          std::ranges::any_of(candidate.desktops, [&](std::string_view d) {
            return !d.empty() && SameName(d, desktop);
          })) {
        return candidate.manager;
      }
    }
  }
  // Reached when no listed desktop has a running manager, as with an empty variable: Xfce and LXQt
  // both running then gives Xfce.
  for (const TCandidate& candidate : kCandidates) {
    if (Runs(candidate, owned)) return candidate.manager;
  }
  return TSessionManager::None;
}

TSessionManager GnomeOrMate(std::string_view introspection) {
  // The quotes are part of the search, so a longer name that merely contains RequestReboot does
  // not match. Empty text gives Gnome.
  return introspection.find("\"RequestReboot\"") != std::string_view::npos ? TSessionManager::Mate
                                                                           : TSessionManager::Gnome;
}

TEndCall EndCall(TSessionManager manager, unsigned flags) {
  const TAction action = ActionOf(flags);
  // The views point at string literals, so the returned call can outlive this function.
  auto pick = [action](std::string_view logOff, std::string_view reboot,
                       std::string_view shutdown) {
    return action == kLogOff ? logOff : action == kReboot ? reboot : shutdown;
  };
  switch (manager) {
    case TSessionManager::Gnome:
    case TSessionManager::Mate: {
      // Logout mode 1: no confirmation, the programs' inhibitors respected.
      // gnome-session's Reboot and Shutdown show no dialog unless something
      // inhibits; MATE's and Cinnamon's Shutdown does, their Request* not.
      TEndCall call{kGnomeService, kGnomePath, kGnomeService, {}};
      if (manager == TSessionManager::Gnome) {
        call.method = pick("Logout", "Reboot", "Shutdown");
      } else {
        call.method = pick("Logout", "RequestReboot", "RequestShutdown");
      }
      // Only Logout takes the mode. The type is spelled out because the variant's alternative
      // decides the D-Bus type sent.
      if (action == kLogOff) call.arguments[0] = std::uint32_t{1};
      return call;
    }
    case TSessionManager::Plasma:
      return {"org.kde.Shutdown", "/Shutdown", "org.kde.Shutdown",
              pick("logout", "logoutAndReboot", "logoutAndShutdown")};
    case TSessionManager::Xfce: {
      // The true: the programs may save. Logout's first: no dialog.
      TEndCall call{"org.xfce.SessionManager", "/org/xfce/SessionManager",
                    "org.xfce.Session.Manager", pick("Logout", "Restart", "Shutdown")};
      if (action == kLogOff) {
        call.arguments = {false, true};
      } else {
        call.arguments[0] = true;
      }
      return call;
    }
    case TSessionManager::Lxqt:
      return {"org.lxqt.session", "/LXQtSession", "org.lxqt.session",
              pick("logout", "reboot", "powerOff")};
    // Yields a call with every field empty, which is not to be sent; TSessionEnd::Ask turns to
    // logind before it gets here.
    case TSessionManager::None:
      break;
  }
  return {};
}

}  // namespace qtbackend
