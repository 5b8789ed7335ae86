#include "launcher/run/liveness.h"

namespace nv::launcher {

bool LivenessPoll::Tick(int64_t nowMs, bool windowFound, bool processAlive) {
  // Our renderer is the run: another program's window of the same title
  // must not keep it going once our process has ended.
  if (!started_ || !processAlive) return true;
  if (windowFound) {
    seen_ = true;
    return false;
  }
  if (seen_) return true;
  return nowMs - startMs_ >= graceMs_;
}

}  // namespace nv::launcher
