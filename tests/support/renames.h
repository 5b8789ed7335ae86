#pragma once
// Counts the files renamed into a folder from the moment it is made: each
// replace of a file there is one. The moves away from the temporary names are
// watched too: between them, no two moves in are alike, and none is merged.
#include <sys/inotify.h>
#include <unistd.h>

#include <string>

namespace nvtest {

class Renames {
 public:
  explicit Renames(const std::string& dir) : fd_(inotify_init1(IN_NONBLOCK)) {
    inotify_add_watch(fd_, dir.c_str(), IN_MOVED_FROM | IN_MOVED_TO);
  }
  ~Renames() { close(fd_); }
  Renames(const Renames&) = delete;
  Renames& operator=(const Renames&) = delete;

  int Count() {
    alignas(inotify_event) char buf[4096];
    int n = 0;
    for (ssize_t len; (len = read(fd_, buf, sizeof buf)) > 0;) {
      for (char* p = buf; p < buf + len;) {
        const auto* e = reinterpret_cast<const inotify_event*>(p);
        n += (e->mask & IN_MOVED_TO) != 0;
        p += sizeof(inotify_event) + e->len;
      }
    }
    return n;
  }

 private:
  int fd_;
};

}  // namespace nvtest
