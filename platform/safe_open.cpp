#include "platform/safe_open.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <utility>

namespace nv {

namespace {

bool Accepted(const struct stat& st, Openable kind) {
  if (S_ISREG(st.st_mode)) return true;
  return kind == Openable::RegularFileOrBlockDevice && S_ISBLK(st.st_mode);
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t w = write(fd, bytes.data(), bytes.size());
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    bytes.remove_prefix(size_t(w));
  }
  return true;
}

// A name no one can have guessed in advance.
std::string TemporaryName(const std::string& name) {
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  unsigned char random[8] = {};
  if (getrandom(random, sizeof random, GRND_NONBLOCK) != ssize_t(sizeof random)) {
    // Easier to guess, but O_EXCL still refuses anything planted there.
    const unsigned long long mix = (unsigned long long)getpid() * 0x9E3779B97F4A7C15ull ^
                                   (unsigned long long)clock();
    for (size_t i = 0; i < sizeof random; ++i) random[i] = (unsigned char)(mix >> (i * 8));
  }
  std::string tmp = "." + name + ".";
  for (unsigned char r : random) tmp += digits[r % 36];
  return tmp;
}

// One entry of a folder, not the folder itself or its parent.
bool OneName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// fd (opened without blocking) when it is of an accepted kind, back in
// blocking mode; -1 with errno set otherwise.
int Accept(int fd, Openable kind) {
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !Accepted(st, kind)) {
    close(fd);
    errno = EINVAL;
    return -1;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
    const int e = errno;
    close(fd);
    errno = e;
    return -1;
  }
  return fd;
}

FILE* Stream(int fd) {
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, "rb");
  if (!f) {
    const int e = errno;
    close(fd);
    errno = e;
  }
  return f;
}

constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// Replacements under way, or -1 once the process is ending.
std::atomic<int> writing{0};
std::atomic<int> pendingSignal{0};
std::atomic<void (*)(int)> pendingEnd{nullptr};
static_assert(std::atomic<int>::is_always_lock_free);

bool TryEnd() {
  int idle = 0;
  if (!writing.compare_exchange_strong(idle, -1)) return false;
  pendingEnd.load()(pendingSignal.load());
  return true;
}

// One replacement under way while it lives; not ok once the process ends.
class Writing {
 public:
  Writing() {
    int n = writing.load();
    while (n >= 0 && !writing.compare_exchange_weak(n, n + 1)) {
    }
    ok_ = n >= 0;
  }
  ~Writing() {
    if (ok_ && writing.fetch_sub(1) == 1 && pendingSignal.load() != 0) TryEnd();
  }
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

}  // namespace

void EndBetweenWrites(int sig, void (*end)(int)) {
  pendingEnd.store(end);
  pendingSignal.store(sig);
  TryEnd();
}

Folder::Folder(Folder&& other) noexcept : path_(std::move(other.path_)), fd_(other.fd_) {
  other.fd_ = -1;
}

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    path_ = std::move(other.path_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

Folder::~Folder() {
  if (fd_ >= 0) close(fd_);
}

Folder Folder::Open(const std::string& path) {
  Folder folder;
  if (path.empty()) {
    errno = ENOENT;
    return folder;
  }
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // O_NOFOLLOW with O_DIRECTORY answers ENOTDIR for a link too.
    const int e = errno;
    struct stat st {};
    errno = e == ENOTDIR && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) ? ELOOP : e;
    return folder;
  }
  folder.fd_ = fd;
  folder.path_ = path;
  return folder;
}

Folder Folder::Adopt(int fd, const std::string& path) {
  Folder folder;
  folder.fd_ = fd;
  folder.path_ = path;
  return folder;
}

bool Folder::IsOpen() const { return fd_ >= 0; }

std::string Folder::PathOf(const std::string& name) const {
  return path_ == "/" ? "/" + name : path_ + "/" + name;
}

int OpenForReading(const std::string& path, Openable kind) {
  if (path.empty()) {
    errno = ENOENT;
    return -1;
  }
  return Accept(open(path.c_str(), kReadFlags), kind);
}

FILE* FopenForReading(const std::string& path, Openable kind) {
  return Stream(OpenForReading(path, kind));
}

int OpenForReading(const Folder& folder, const std::string& name, Openable kind) {
  if (!folder.IsOpen() || !OneName(name)) {
    errno = folder.IsOpen() ? EINVAL : EBADF;
    return -1;
  }
  return Accept(openat(folder.Fd(), name.c_str(), kReadFlags), kind);
}

FILE* FopenForReading(const Folder& folder, const std::string& name) {
  return Stream(OpenForReading(folder, name));
}

bool IsReadable(const std::string& path, Openable kind) {
  const int fd = OpenForReading(path, kind);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool WriteFileReplacing(const Folder& folder, const std::string& name, std::string_view contents,
                        mode_t mode) {
  if (!folder.IsOpen() || !OneName(name)) {
    errno = folder.IsOpen() ? EINVAL : EBADF;
    return false;
  }
  const Writing writing;
  if (!writing.ok()) {
    errno = EINTR;
    return false;
  }
  const int dir = folder.Fd();
  // The old file's mode, but never a link target's.
  struct stat old {};
  if (fstatat(dir, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode))
    mode = old.st_mode & 07777;

  std::string tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    tmp = TemporaryName(name);
    fd = openat(dir, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return false;
  bool ok = WriteAll(fd, contents) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && renameat(dir, tmp.c_str(), dir, name.c_str()) == 0;
  const int e = errno;
  if (!ok) {
    unlinkat(dir, tmp.c_str(), 0);
  } else {
    fsync(dir);  // the rename itself survives a crash
  }
  errno = ok ? 0 : e;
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
