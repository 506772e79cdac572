// The program's main block.
#include <cstdio>
#include <exception>
#include <memory>

#include "platform/backend/qt/qt_backend.h"
#include "platform/vcl/application.h"
#include "shell/glyphs.h"
#include "shell/program.h"

int main() {
  const qtbackend::TDisplayChoice display = qtbackend::PrepareDisplay();
  if (!display.error.empty()) {
    std::fprintf(stderr, "%s\n", display.error.c_str());
    return 1;
  }
  if (!display.notice.empty()) std::fprintf(stderr, "%s\n", display.notice.c_str());
  auto backend = std::make_unique<qtbackend::TQtBackend>();
  backend->SetApplicationIcon(shell::ApplicationIcon());
  vcl::TApplicationScope scope(std::move(backend));
  try {
    CreateProgram();
  } catch (const std::exception& error) {
    // The windows could not be made: say so as the platform would, then end.
    vcl::Application->HandleException(error);
    return 1;
  }
  vcl::Application->Run();
  return 0;
}
