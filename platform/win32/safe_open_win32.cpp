// Opening files on Windows without blocking on a pipe or a device, holding
// folders, and replacing files in one step.
#include "platform/safe_open.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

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

// One entry of a folder: no separator, no drive or stream, not "." or "..".
bool OneName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("\\/:") == std::string::npos;
}

int Descriptor(HANDLE h) {
  if (h == INVALID_HANDLE_VALUE) return -1;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    errno = EMFILE;
  }
  return fd;
}

FILE* Stream(int fd) {
  if (fd < 0) return nullptr;
  FILE* f = _fdopen(fd, "rb");
  if (!f) {
    const int e = errno;
    _close(fd);
    errno = e;
  }
  return f;
}

std::wstring Wide(const std::string& ansi) {
  const int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), nullptr, 0);
  std::wstring w(size_t(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), w.data(), n);
  return w;
}

bool SetInfo(HANDLE h, FILE_INFO_BY_HANDLE_CLASS what, void* info, size_t size) {
  return SetFileInformationByHandle(h, what, info, DWORD(size)) != 0;
}

}  // namespace

Folder::Folder(Folder&& other) noexcept : path_(std::move(other.path_)), handle_(other.handle_) {
  other.handle_ = nullptr;
}

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    if (handle_) CloseHandle(handle_);
    path_ = std::move(other.path_);
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

Folder::~Folder() {
  if (handle_) CloseHandle(handle_);
}

Folder Folder::Open(const std::string& path) {
  Folder folder;
  if (path.empty()) {
    errno = ENOENT;
    return folder;
  }
  // No delete sharing: while held, the folder can be neither renamed nor
  // removed, so its path keeps naming it. A reparse point is opened as
  // itself, to be refused.
  const HANDLE h = CreateFileA(path.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | SYNCHRONIZE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    errno = (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) ? ENOENT : EACCES;
    return folder;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) {
    CloseHandle(h);
    errno = EACCES;
    return folder;
  }
  // Wine opens the target of a Unix link whatever the flags say; only the
  // path's own attributes show the link.
  const DWORD named = GetFileAttributesA(path.c_str());
  const DWORD attributes = info.dwFileAttributes | (named == INVALID_FILE_ATTRIBUTES ? 0 : named);
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    CloseHandle(h);
    errno = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? ELOOP : ENOTDIR;
    return folder;
  }
  folder.handle_ = h;
  folder.path_ = path;
  return folder;
}

bool Folder::IsOpen() const { return handle_ != nullptr; }

std::string Folder::PathOf(const std::string& name) const {
  return !path_.empty() && (path_.back() == '\\' || path_.back() == '/') ? path_ + name
                                                                         : path_ + "\\" + name;
}

// Windows has no block devices a program opens by path: a CD drive is the
// media service's business, so both kinds accept regular files only.
int OpenForReading(const std::string& path, Openable) { return Descriptor(OpenRegularFile(path)); }

FILE* FopenForReading(const std::string& path, Openable kind) {
  return Stream(OpenForReading(path, kind));
}

bool IsReadable(const std::string& path, Openable kind) {
  const int fd = OpenForReading(path, kind);
  if (fd < 0) return false;
  _close(fd);
  return true;
}

// The held folder keeps the path naming it; named under it.
int OpenForReading(const Folder& folder, const std::string& name, Openable) {
  if (!folder.IsOpen() || !OneName(name)) {
    errno = folder.IsOpen() ? EINVAL : EBADF;
    return -1;
  }
  return Descriptor(OpenRegularFile(folder.PathOf(name)));
}

FILE* FopenForReading(const Folder& folder, const std::string& name) {
  return Stream(OpenForReading(folder, name));
}

// Windows keeps no permission bits of this kind: mode is not used. The new
// file is renamed through its own handle (Wine refuses a name relative to
// the folder's handle, so the target is named under the held folder).
bool WriteFileReplacing(const Folder& folder, const std::string& name, std::string_view contents,
                        mode_t) {
  if (!folder.IsOpen() || !OneName(name)) {
    errno = folder.IsOpen() ? EINVAL : EBADF;
    return false;
  }
  HANDLE h = INVALID_HANDLE_VALUE;
  for (unsigned attempt = 0; attempt < 16 && h == INVALID_HANDLE_VALUE; ++attempt) {
    const std::string tmp = folder.PathOf("." + name + "." + std::to_string(GetCurrentProcessId()) +
                                          "." + std::to_string(GetTickCount64() + attempt));
    h = CreateFileA(tmp.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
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
  if (ok) {
    const std::wstring target = Wide(folder.PathOf(name));
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = DWORD(target.size() * sizeof(wchar_t));
    std::memcpy(rename->FileName, target.c_str(), (target.size() + 1) * sizeof(wchar_t));
    ok = !target.empty() && SetInfo(h, FileRenameInfo, rename, buffer.size());
  }
  if (!ok) {
    FILE_DISPOSITION_INFO gone{TRUE};
    SetInfo(h, FileDispositionInfo, &gone, sizeof gone);
  }
  ok = CloseHandle(h) && ok;
  if (!ok) errno = EACCES;
  return ok;
}

bool WriteFileReplacing(const std::string& folder, const std::string& name,
                        std::string_view contents, mode_t mode) {
  if (folder.empty() || !OneName(name)) {
    errno = EINVAL;
    return false;
  }
  const Folder open = Folder::Open(folder);
  return open.IsOpen() && WriteFileReplacing(open, name, contents, mode);
}

}  // namespace nv
