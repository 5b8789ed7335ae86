#include "platform/handover.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace nv {

namespace {

bool Absolute(const char* path) { return path && path[0] == '/'; }

std::string PasswdHome() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? size_t(size) : 16384);
  passwd pw{};
  passwd* found = nullptr;
  while (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) == ERANGE &&
         buf.size() < (1u << 20)) {
    buf.resize(buf.size() * 2);
  }
  if (found && Absolute(found->pw_dir)) return found->pw_dir;
  return std::string();
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (Absolute(home)) return home;
  return PasswdHome();
}

}  // namespace

std::string HandoverFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  if (Absolute(xdg)) {
    base = xdg;
  } else {
    const std::string home = HomeFolder();
    if (home.empty()) return std::string();
    base = home + "/.config";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base == "/" ? std::string("/") + kHandoverFolderName : base + "/" + kHandoverFolderName;
}

namespace {

// Why the open folder may not be used ("" when it may). One of ours that
// others may read or enter is made private first.
std::string Distrust(const Folder& folder) {
  struct stat st {};
  if (fstat(folder.Fd(), &st) != 0) return "it cannot be examined";
  if (!S_ISDIR(st.st_mode)) return "it is not a folder";
  if (st.st_uid != geteuid()) return "it belongs to another user";
  // Tightening a folder others could write into would not undo what they
  // may have put there already.
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return "other users can write into it";
  if (st.st_mode & (S_IRWXG | S_IRWXO)) fchmod(folder.Fd(), st.st_mode & 07700);
  return std::string();
}

}  // namespace

Folder OpenHandoverFolder(std::string* why) {
  if (why) why->clear();
  const std::string path = HandoverFolder();
  Folder folder = Folder::Open(path);
  if (!folder.IsOpen()) {
    const int e = errno;
    if (why && e == ELOOP) *why = "it is a link";
    if (why && e == ENOTDIR) *why = "it is not a folder";
    errno = e;
    return folder;
  }
  if (std::string reason = Distrust(folder); !reason.empty()) {
    if (why) *why = std::move(reason);
    errno = EACCES;
    return Folder();
  }
  if (AfterHandoverFolderOpened) AfterHandoverFolderOpened(path);
  return folder;
}

std::string HandoverPath(const std::string& name) {
  const std::string folder = HandoverFolder();
  if (folder.empty()) return std::string();
  std::string why;
  OpenHandoverFolder(&why);
  if (!why.empty()) return std::string();
  return folder + "/" + name;
}

bool CreateHandoverFolder() {
  const std::string folder = HandoverFolder();
  if (folder.empty()) {
    std::fprintf(stderr, "Nivorelle: no home folder known; settings and pictures are not used\n");
    return false;
  }
  // Parents get the usual mode; only our own folder is private.
  for (size_t pos = 1; (pos = folder.find('/', pos)) != std::string::npos; ++pos) {
    std::string parent = folder.substr(0, pos);
    if (mkdir(parent.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  std::string why;
  const Folder open = OpenHandoverFolder(&why);
  if (!why.empty()) {
    std::fprintf(stderr, "Nivorelle: the folder %s is not used: %s\n", folder.c_str(), why.c_str());
    return false;
  }
  return open.IsOpen();
}

Folder OpenFolderOf(const std::string& path, std::string* name) {
  const size_t cut = path.rfind('/');
  *name = cut == std::string::npos ? path : path.substr(cut + 1);
  if (name->empty()) {
    errno = ENOENT;
    return Folder();
  }
  const std::string folder = cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
  if (folder == HandoverFolder()) return OpenHandoverFolder();
  return Folder::Open(folder);
}

}  // namespace nv
