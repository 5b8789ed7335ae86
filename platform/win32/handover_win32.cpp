// The hand-over folder on Windows: the fixed folder on drive C.
#include "platform/handover.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>

namespace nv {

namespace {
constexpr const char* kFolder = "C:\\t_vosk_temp";
}

std::string HandoverFolder() { return kFolder; }

// Windows gives every user the same drive C: only something that is not a
// folder, or a junction or link in its place, stands in the way.
Folder OpenHandoverFolder(std::string* why) {
  if (why) why->clear();
  Folder folder = Folder::Open(kFolder);
  if (!folder.IsOpen()) {
    const int e = errno;
    if (why && e == ELOOP) *why = "it is a link";
    if (why && e == ENOTDIR) *why = "it is not a folder";
    errno = e;
  }
  return folder;
}

std::string HandoverPath(const std::string& name) {
  std::string why;
  OpenHandoverFolder(&why);
  if (!why.empty()) return std::string();
  return std::string(kFolder) + "\\" + name;
}

bool CreateHandoverFolder() {
  const std::string folder = HandoverFolder();
  if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
    return false;
  std::string why;
  const Folder open = OpenHandoverFolder(&why);
  if (!why.empty()) {
    std::fprintf(stderr, "Nivorelle: the folder %s is not used: %s\n", folder.c_str(), why.c_str());
    return false;
  }
  return open.IsOpen();
}

Folder OpenFolderOf(const std::string& path, std::string* name) {
  const size_t cut = path.find_last_of("\\/");
  *name = cut == std::string::npos ? path : path.substr(cut + 1);
  if (name->empty()) {
    errno = ENOENT;
    return Folder();
  }
  std::string folder = cut == std::string::npos ? "." : path.substr(0, cut);
  if (folder.size() == 2 && folder[1] == ':') folder += '\\';  // the root of a drive
  if (folder == kFolder) return OpenHandoverFolder();
  return Folder::Open(folder);
}

}  // namespace nv
