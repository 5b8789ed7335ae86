// Replacing the settings file in one step, through its folder's handle.
#include "platform/profile.h"

#include "platform/handover.h"
#include "platform/safe_open.h"

namespace nv::profile {

bool ReplaceFile(const std::string& path, std::string_view contents) {
  std::string name;
  const Folder folder = OpenFolderOf(path, &name);
  return folder.IsOpen() && ReplaceFile(folder, name, contents);
}

bool ReplaceFile(const Folder& folder, const std::string& name, std::string_view contents) {
  return WriteFileReplacing(folder, name, contents);
}

}  // namespace nv::profile
