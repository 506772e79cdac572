/*
 * Lends the application's loop to a caller; without an application, returns immediately.
 */
#include "platform/backend/qt/modal_loop.h"

#include "platform/vcl/application.h"

namespace qtbackend {

void RunLayerLoopUntil(const std::function<bool()>& done) {
  if (vcl::Application != nullptr) vcl::Application->RunUntil(done);
}

}  // namespace qtbackend
