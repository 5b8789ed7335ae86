// The hand-over folder on Windows: the fixed folder on drive C.
#include "platform/handover.h"

#include <windows.h>

#include <cstdio>

namespace nv {

namespace {
constexpr const char* kFolder = "C:\\t_vosk_temp";
}

std::string HandoverFolder() { return kFolder; }

// Windows gives every user the same drive C: only something that is not a
// folder stands in the way.
std::string FolderDistrust(const std::string& folder) {
  const DWORD attributes = GetFileAttributesA(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::string();
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return "it is not a folder";
  return std::string();
}

std::string HandoverPath(const std::string& name) {
  const std::string folder = HandoverFolder();
  if (!FolderDistrust(folder).empty()) return std::string();
  return folder + "\\" + name;
}

bool CreateHandoverFolder() {
  const std::string folder = HandoverFolder();
  if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
    return false;
  if (const std::string why = FolderDistrust(folder); !why.empty()) {
    std::fprintf(stderr, "Nivorelle: the folder %s is not used: %s\n", folder.c_str(),
                 why.c_str());
    return false;
  }
  return true;
}

}  // namespace nv
