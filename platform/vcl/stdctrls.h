// TButton: a native push button.
#pragma once

#include "platform/vcl/controls.h"
#include "platform/vcl/forms.h"

namespace vcl {

class TButton : public TWinControl {
 public:
  explicit TButton(TComponent* owner);
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult result) { modalResult_ = result; }
  // OnClick, then the button's ModalResult onto its form when it has one.
  void Click() override;

 private:
  TModalResult modalResult_ = mrNone;
};

}  // namespace vcl
