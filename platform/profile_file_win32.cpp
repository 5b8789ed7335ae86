// Replacing the settings file in one step on Windows.
#include "platform/profile.h"

#include "platform/safe_open.h"

namespace nv::profile {

bool ReplaceFile(const std::string& path, std::string_view contents) {
  const size_t slash = path.find_last_of("\\/");
  if (path.empty() || slash == std::string::npos) return false;
  return WriteFileReplacing(path.substr(0, slash), path.substr(slash + 1), contents);
}

}  // namespace nv::profile
