/*
 * Raises the silent abort and tests paths with stat, which follows symbolic links.
 */
#include "platform/vcl/sysutils.h"

#include <sys/stat.h>

namespace vcl {

void Abort() {
  throw EAbort();
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace vcl
