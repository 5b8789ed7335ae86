// Replacing the settings file in one step, through its folder's handle.
#include "platform/profile.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>
#endif

#include "platform/handover.h"
#include "platform/safe_open.h"

namespace nv::profile {

namespace {

#ifndef _WIN32
// A file its owner took the write permission from is theirs to keep as it
// is, as the system's own profile service would: said once per file.
bool MadeReadOnly(const Folder& folder, const std::string& name) {
  struct stat st {};
  if (fstatat(folder.Fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
      (st.st_mode & S_IWUSR))
    return false;
  static std::mutex m;
  static std::set<std::string> said;
  const std::string path = folder.PathOf(name);
  const std::lock_guard<std::mutex> lock(m);
  if (said.insert(path).second)
    std::fprintf(stderr, "%s: read-only (no write permission for its owner): not written\n",
                 path.c_str());
  errno = EACCES;
  return true;
}
#endif

}  // namespace

bool ReplaceFile(const std::string& path, std::string_view contents) {
  std::string name;
  const Folder folder = OpenFolderOf(path, &name);
  return folder.IsOpen() && ReplaceFile(folder, name, contents);
}

bool ReplaceFile(const Folder& folder, const std::string& name, std::string_view contents) {
#ifndef _WIN32
  if (folder.IsOpen() && MadeReadOnly(folder, name)) return false;
#endif
  return WriteFileReplacing(folder, name, contents);
}

}  // namespace nv::profile
