#include "launcher/liveness.h"

namespace nv::launcher {

bool LivenessPoll::Tick(int64_t nowMs, bool windowFound, bool processAlive) {
  if (windowFound) {
    seen_ = true;
    return false;
  }
  if (seen_ || !started_ || !processAlive) return true;
  return nowMs - startMs_ >= kGraceMs;
}

}  // namespace nv::launcher
