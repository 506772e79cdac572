/*
 * The application scope, a member initialised before the constructor body, must exist before the
 * form; the form in turn owns the control.
 */
#include "bench/fresh_process/headless_control.h"

#include "platform/backend/headless/headless_backend.h"
#include "platform/vcl/forms.h"

namespace fresh_process {

HeadlessControl::HeadlessControl() : scope_(std::make_unique<headless::THeadlessBackend>()) {
  auto* form = vcl::Create<vcl::TForm>(vcl::Application);
  form->SetBounds(0, 0, 104, 71);
  gif_ = vcl::Create<TGIFImage>(form);
  gif_->SetParent(form);
}

}  // namespace fresh_process
