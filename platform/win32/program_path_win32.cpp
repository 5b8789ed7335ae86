// The program's folder and file-system names on Windows: the ANSI file
// functions take CP932 bytes.
#include "platform/program_path.h"

#include <windows.h>

#include "platform/codepage.h"
#include "platform/win32/win_text.h"

namespace nv {

std::string ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    if (n == 0) return std::string();
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    if (path.size() >= 32768) return std::string();
    path.resize(path.size() * 2);
  }
  const size_t sep = path.find_last_of(L"\\/");
  if (sep == std::wstring::npos) return std::string();
  // "C:\x.scr" lies in "C:\", not in the drive-relative "C:".
  const bool root = sep == 2 && path[1] == L':';
  return Utf8(path.substr(0, root ? sep + 1 : sep));
}

std::string FileSystemName(const std::string& utf8) { return Utf8ToCp932(utf8).value_or(""); }

std::string FromFileSystemName(const std::string& name) { return Cp932ToUtf8(name); }

}  // namespace nv
