// Ending the session through systemd-logind on the system bus.
#pragma once

namespace qtbackend {

// EWX_LOGOFF (0) terminates the caller's session, EWX_SHUTDOWN (1) powers
// off, EWX_REBOOT (2) reboots, each interactively (polkit may ask the user).
// Asynchronous: false only when the request cannot be sent (no system bus,
// no logind on it).
bool RequestSessionEnd(unsigned flags);

}  // namespace qtbackend
