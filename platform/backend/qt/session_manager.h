// Which desktop session manager ends the session, and the call that asks it.
// Pure: the bus is asked elsewhere (session_end.*).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace qtbackend {

enum class TSessionManager {
  None,    // no desktop session manager: logind
  Gnome,   // gnome-session (GNOME, Budgie)
  Mate,    // the same name and object, with RequestReboot (MATE, Cinnamon)
  Plasma,  // ksmserver runs; its shutdown service is started on demand
  Xfce,
  Lxqt,
};

// The manager whose name has an owner on the session bus (`owned`, every
// such name); of several, the first that `currentDesktop`
// (XDG_CURRENT_DESKTOP, a colon-separated list) names, else the first in a
// fixed order. Never Mate: that takes the object's introspection.
TSessionManager ChooseSessionManager(std::span<const std::string> owned,
                                     std::string_view currentDesktop);

// gnome-session's object or MATE's and Cinnamon's, which take another form
// of the requests, told apart by the introspection XML of the object.
TSessionManager GnomeOrMate(std::string_view introspection);

// One method call. Arguments: none, a bool, two bools or a uint32.
using TCallArgument = std::variant<std::monostate, bool, std::uint32_t>;
struct TEndCall {
  std::string_view service;
  std::string_view path;
  std::string_view interface;
  std::string_view method;
  std::array<TCallArgument, 2> arguments{};
};

// The call that asks `manager` (not None) to log off, reboot or shut down,
// in the form in which the programs are asked and no dialog of its own is
// shown (ExitWindowsEx flags: EWX_REBOOT wins over EWX_SHUTDOWN, neither is
// log-off).
TEndCall EndCall(TSessionManager manager, unsigned flags);

// The object whose introspection tells GnomeOrMate.
inline constexpr std::string_view kGnomeService = "org.gnome.SessionManager";
inline constexpr std::string_view kGnomePath = "/org/gnome/SessionManager";

}  // namespace qtbackend
