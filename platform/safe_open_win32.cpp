// Opening files on Windows without blocking on a pipe or a device, and
// replacing them in one step.
#include "platform/safe_open.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>

namespace nv {

namespace {

// Only a file on a disk: named pipes, consoles and devices are refused.
HANDLE OpenRegularFile(const std::string& path) {
  if (path.empty()) {
    errno = ENOENT;
    return INVALID_HANDLE_VALUE;
  }
  const HANDLE h = CreateFileA(path.c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    errno = (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) ? ENOENT : EACCES;
    return h;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(h);
    errno = EINVAL;
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

}  // namespace

// Windows has no block devices a program opens by path: a CD drive is the
// media service's business, so both kinds accept regular files only.
int OpenForReading(const std::string& path, Openable) {
  const HANDLE h = OpenRegularFile(path);
  if (h == INVALID_HANDLE_VALUE) return -1;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    errno = EMFILE;
  }
  return fd;
}

FILE* FopenForReading(const std::string& path, Openable kind) {
  const int fd = OpenForReading(path, kind);
  if (fd < 0) return nullptr;
  FILE* f = _fdopen(fd, "rb");
  if (!f) {
    const int e = errno;
    _close(fd);
    errno = e;
  }
  return f;
}

bool IsReadable(const std::string& path, Openable kind) {
  const int fd = OpenForReading(path, kind);
  if (fd < 0) return false;
  _close(fd);
  return true;
}

// Windows keeps no permission bits of this kind: mode is not used.
bool WriteFileReplacing(const std::string& folder, const std::string& name,
                        std::string_view contents, mode_t) {
  if (folder.empty() || name.empty() || name.find_first_of("\\/") != std::string::npos) {
    errno = EINVAL;
    return false;
  }
  const std::string path = folder + "\\" + name;
  HANDLE h = INVALID_HANDLE_VALUE;
  std::string tmp;
  for (unsigned attempt = 0; attempt < 16 && h == INVALID_HANDLE_VALUE; ++attempt) {
    tmp = folder + "\\." + name + "." + std::to_string(GetCurrentProcessId()) + "." +
          std::to_string(GetTickCount64() + attempt);
    h = CreateFileA(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                    nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (h == INVALID_HANDLE_VALUE) {
    errno = EACCES;
    return false;
  }
  bool ok = true;
  for (std::string_view rest = contents; ok && !rest.empty();) {
    DWORD written = 0;
    const DWORD chunk = rest.size() > (1u << 20) ? (1u << 20) : DWORD(rest.size());
    ok = WriteFile(h, rest.data(), chunk, &written, nullptr) && written > 0;
    rest.remove_prefix(written);
  }
  ok = FlushFileBuffers(h) && ok;
  ok = CloseHandle(h) && ok;
  ok = ok && MoveFileExA(tmp.c_str(), path.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) {
    DeleteFileA(tmp.c_str());
    errno = EACCES;
  }
  return ok;
}

}  // namespace nv
