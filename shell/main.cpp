// The program's main block.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "platform/backend/qt/qt_backend.h"
#include "platform/vcl/application.h"
#include "shell/glyphs.h"
#include "shell/program.h"

int main() {
  if (std::string error = qtbackend::PrepareDisplay(); !error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  auto backend = std::make_unique<qtbackend::TQtBackend>();
  backend->SetApplicationIcon(shell::ToIcon(shell::ApplicationIconArt()));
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
