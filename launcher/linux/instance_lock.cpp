#include "launcher/linux/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "launcher/linux/run_record.h"
#include "launcher/linux/runtime_folder.h"

namespace nv::launcher {

bool ClaimInstance(InstanceUse use) {
  static int held = -1;
  if (held >= 0) return true;
  const bool hold = use == InstanceUse::Hold;
  // Only a start that holds the lock makes the folder for it.
  const Folder folder = OpenRuntimeFolder(nullptr, hold);
  if (!folder.IsOpen()) return true;
  // Not inherited by the renderer, which may outlive us for a moment.
  const int flags = (hold ? O_RDWR | O_CREAT : O_RDONLY) | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  const int fd = openat(folder.Fd(), kInstanceLockName, flags, 0600);
  if (fd < 0) return true;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return true;
  }
  int r;
  do {
    r = flock(fd, (hold ? LOCK_EX : LOCK_SH) | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  const bool taken = r == 0;
  const bool busy = !taken && errno == EWOULDBLOCK;
  if (taken && hold) {
    held = fd;  // never closed: the lock goes with the process
  } else {
    close(fd);
  }
  return !busy;
}

bool ClaimStart(Mode mode, bool hosted) {
  const bool run = hosted || mode == Mode::Run || mode == Mode::RunHidePointer;
  const bool hold = !hosted && (run || mode == Mode::Configure);
  if (!ClaimInstance(hold ? InstanceUse::Hold : InstanceUse::Probe)) return false;
  return !run || RecordRun();
}

}  // namespace nv::launcher
