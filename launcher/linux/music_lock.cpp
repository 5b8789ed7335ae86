#include "launcher/linux/music_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "launcher/linux/runtime_folder.h"

namespace nv::launcher {

bool TakeMusicLock() {
  static int held = -1;
  if (held >= 0) return true;
  const Folder folder = OpenRuntimeFolder();
  if (!folder.IsOpen()) return false;
  // Not inherited by the renderer: a renderer that outlived us must not keep
  // the music away from the next run.
  const int fd = openat(folder.Fd(), kMusicLockName, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                        0600);
  if (fd < 0) return false;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  held = fd;  // never closed: the lock goes with the process
  return true;
}

}  // namespace nv::launcher
