/*
 * Passes the open-file dialog to the installed backend; without one, Execute returns false.
 */
#include "platform/vcl/dialogs.h"

#include "platform/vcl/application.h"

namespace vcl {

bool TOpenDialog::Execute() {
  if (Application == nullptr || Application->Backend() == nullptr) return false;
  return Application->Backend()->ExecuteOpenDialog(*this);
}

}  // namespace vcl
