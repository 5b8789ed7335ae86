#include "platform/handover.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The folder a link of ours in the folder's place leads to (dotfile
// managers make such links), opened through that very link: the link is
// held by a descriptor of its own, so its owner and its target are read
// from the same link. Its target's last component is not followed again.
// Not open, with *why, when the link is not ours or leads to no folder.
Folder FollowOwnLink(const std::string& path, std::string* why) {
  const size_t cut = path.rfind('/');
  const std::string parent = cut == 0 ? "/" : path.substr(0, cut);
  const int dir = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    *why = "it is a link";
    return Folder();
  }
  const std::string name = path.substr(cut + 1);
  const int link = openat(dir, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  struct stat st {};
  char target[4096];
  ssize_t n = -1;
  if (link >= 0 && fstat(link, &st) == 0 && S_ISLNK(st.st_mode)) {
    if (st.st_uid != geteuid()) {
      *why = "it is a link of another user";
    } else {
      n = readlinkat(link, "", target, sizeof target - 1);
    }
  } else {
    *why = "it is a link";
  }
  if (link >= 0) close(link);
  int fd = -1;
  if (n > 0) {
    target[n] = '\0';
    fd = openat(dir, target, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) *why = "it is a link that leads to no folder";
  }
  close(dir);
  return fd >= 0 ? Folder::Adopt(fd, path) : Folder();
}

}  // namespace

Folder OpenHandoverFolder(std::string* why) {
  if (why) why->clear();
  const std::string path = HandoverFolder();
  Folder folder = Folder::Open(path);
  bool linked = false;
  if (!folder.IsOpen() && errno == ELOOP) {
    std::string reason;
    folder = FollowOwnLink(path, &reason);
    if (!folder.IsOpen()) {
      if (why) *why = std::move(reason);
      errno = ELOOP;
      return folder;
    }
    linked = true;
  }
  if (!folder.IsOpen()) {
    const int e = errno;
    struct stat st {};
    if (why && e == ENOTDIR) *why = "it is not a folder";
    // Another user's private folder cannot even be opened.
    if (why && e != ENOENT && e != ENOTDIR)
      *why = lstat(path.c_str(), &st) == 0 && st.st_uid != geteuid()
                 ? "it belongs to another user"
                 : std::string("it cannot be opened: ") + std::strerror(e);
    errno = e;
    return folder;
  }
  if (std::string reason = Distrust(folder); !reason.empty()) {
    if (why) {
      *why = !linked                                  ? std::move(reason)
             : reason == "it belongs to another user" ? "it is a link to a folder of another user"
             : reason == "other users can write into it"
                 ? "it is a link to a folder other users can write into"
                 : "it is a link, and what it leads to " + reason.substr(3);
    }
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
  auto cannot = [&] {
    std::fprintf(stderr, "Nivorelle: the folder %s cannot be made: %s\n", folder.c_str(),
                 std::strerror(errno));
    return false;
  };
  for (size_t pos = 1; (pos = folder.find('/', pos)) != std::string::npos; ++pos) {
    std::string parent = folder.substr(0, pos);
    if (mkdir(parent.c_str(), 0755) != 0 && errno != EEXIST) return cannot();
  }
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return cannot();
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
