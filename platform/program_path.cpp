#include "platform/program_path.h"

#include <limits.h>
#include <unistd.h>

namespace nv {

std::string ProgramFolder() {
  // From the kernel, so it works before any toolkit exists and whatever the
  // program was started as (a link, a relative name).
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  const std::string exe(buf, static_cast<size_t>(n));
  const size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? "/" : exe.substr(0, slash);
}

// Linux names files by their bytes, and the launcher's texts are UTF-8.
std::string FileSystemName(const std::string& utf8) { return utf8; }

std::string FromFileSystemName(const std::string& name) { return name; }

}  // namespace nv
