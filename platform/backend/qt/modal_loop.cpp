#include "platform/backend/qt/modal_loop.h"

#include "platform/vcl/application.h"

namespace qtbackend {

void RunLayerLoopUntil(const std::function<bool()>& done) {
  vcl::TApplication* app = vcl::Application;
  while (!done() && app != nullptr && !app->Terminated()) {
    if (!app->HandleMessage()) {
      app->Idle();
      if (done() || app->Terminated()) break;
      app->WaitForWork();
    }
  }
}

}  // namespace qtbackend
