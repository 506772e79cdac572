/*
 * A click runs the handler first, so a button's own ModalResult, unless mrNone, replaces one the
 * handler set.
 */
#include "platform/vcl/stdctrls.h"

#include "platform/vcl/buttons.h"

namespace vcl {

TButton::TButton(TComponent* owner) : TWinControl(owner) {
  width_ = 75;
  height_ = 25;
}

void TButton::Click() {
  TControl::Click();
  if (modalResult_ != mrNone) {
    if (TCustomForm* form = Form()) form->SetModalResult(modalResult_);
  }
}

TBitBtn::TBitBtn(TComponent* owner) : TButton(owner) {}

}  // namespace vcl
