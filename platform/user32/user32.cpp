/*
 * Forwards two window-manager calls to the application's backend, and fails when no application
 * exists.
 */
#include "platform/user32/user32.h"

#include "platform/vcl/application.h"

BOOL ShowWindow(HWND wnd, int command) {
  using vcl::Application;
  if (Application == nullptr || wnd != Application->Handle()) return FALSE;
  // Other commands, such as SW_SHOW, change nothing and still return TRUE.
  if (command == SW_HIDE && Application->Backend() != nullptr)
    Application->Backend()->HideApplicationWindow();
  return TRUE;
}

BOOL ExitWindowsEx(UINT flags, DWORD /*reserved*/) {
  using vcl::Application;
  if (Application == nullptr || Application->Backend() == nullptr) return FALSE;
  return Application->Backend()->ExitWindows(flags) ? TRUE : FALSE;
}
