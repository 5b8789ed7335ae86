#include "platform/frame_clock.h"

#include <time.h>

namespace nv {

// Microseconds: fine enough for frame steps, and (now - start) * 1000 stays
// within 64 bits for centuries.
int64_t FrameCounterFrequency() { return 1000000; }

int64_t FrameCounter() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

}  // namespace nv
