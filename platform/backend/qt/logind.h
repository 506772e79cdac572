// Ending the session through systemd-logind on the system bus, where no
// desktop session manager runs.
#pragma once

#include <QDBusMessage>

namespace qtbackend {

// EWX_LOGOFF (0) terminates the caller's session, EWX_SHUTDOWN (1) powers
// off, EWX_REBOOT (2) reboots, each interactively (polkit may ask the user).
QDBusMessage LogindRequest(unsigned flags);

}  // namespace qtbackend
