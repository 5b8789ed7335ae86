#include "platform/handover.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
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

std::string FolderDistrust(const std::string& folder) {
  struct stat st{};
  if (stat(folder.c_str(), &st) != 0) return std::string();
  if (!S_ISDIR(st.st_mode)) return "it is not a folder";
  if (st.st_uid != geteuid()) return "it belongs to another user";
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return "other users can write into it";
  return std::string();
}

std::string HandoverPath(const std::string& name) {
  const std::string folder = HandoverFolder();
  if (folder.empty() || !FolderDistrust(folder).empty()) return std::string();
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
  if (const std::string why = FolderDistrust(folder); !why.empty()) {
    std::fprintf(stderr, "Nivorelle: the folder %s is not used: %s\n", folder.c_str(),
                 why.c_str());
    return false;
  }
  struct stat st{};
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace nv
