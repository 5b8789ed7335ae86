#include <fcntl.h>
#include <unistd.h>

#include "launcher/qt/launcher_main.h"

namespace {

// Some starters (xautolock among them) close stdout and stderr first. The
// next sockets opened would take those numbers, and a warning printed then
// would go into our own X connection and wedge it: hold them with /dev/null.
void KeepStandardStreamsOpen() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    const int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  KeepStandardStreamsOpen();
  return nv::launcher::LauncherMain(argc, argv);
}
