/*
 * Gives up stdout while the process lives on, with /dev/null keeping descriptor 1 taken where
 * possible.
 */
#include "renderer/scene/run_end.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace nv::renderer {

void AnnounceRunOver() {
  // Buffered text must go out before descriptor 1 changes, or it would be lost.
  std::fflush(stdout);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) {
    dup2(null, 1);
    close(null);
  } else {
    close(1);
  }
}

}  // namespace nv::renderer
