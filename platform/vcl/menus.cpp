#include "platform/vcl/menus.h"

#include "platform/vcl/application.h"

namespace vcl {

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

void TMenuItem::Click() {
  if (OnClick) OnClick(this);
}

TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner) {}

void TPopupMenu::Popup(int x, int y) {
  if (Application == nullptr || Application->Backend() == nullptr) return;
  TMenuItem* chosen = Application->Backend()->TrackPopupMenu(*this, {x, y});
  if (chosen == nullptr || !chosen->Enabled() || chosen->IsSeparator()) return;
  // As the platform's menu command, the click runs from the message loop.
  Application->Post([chosen] { chosen->Click(); });
}

}  // namespace vcl
