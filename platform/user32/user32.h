// The few window-manager services the program calls directly.
#pragma once

#include "platform/gdi/gdi.h"

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOW = 5;

// WM_NCHITTEST results.
inline constexpr int HTCLIENT = 1;
inline constexpr int HTCAPTION = 2;

// ExitWindowsEx flags.
inline constexpr UINT EWX_LOGOFF = 0;
inline constexpr UINT EWX_SHUTDOWN = 1;
inline constexpr UINT EWX_REBOOT = 2;

// Only the application's window is known here: SW_HIDE on it keeps the
// program off the taskbar.
BOOL ShowWindow(HWND wnd, int command);
// Asks the session manager to log off, power off or reboot; asynchronous,
// the result only says whether the request could be sent.
BOOL ExitWindowsEx(UINT flags, DWORD reserved);
