// The pacing clock on Linux: CLOCK_MONOTONIC, absolute sleeps.
#include "renderer/scene/pacing.h"

#include <cerrno>
#include <ctime>

namespace nv::renderer {

int64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void SleepUntil(int64_t deadlineNs, const volatile std::sig_atomic_t* stop) {
  timespec ts{};
  ts.tv_sec = time_t(deadlineNs / 1000000000);
  ts.tv_nsec = long(deadlineNs % 1000000000);
  // The deadline is absolute, so a sleep cut short by a signal can resume with the same ts and not
  // run late. Without stop, a signal never ends the wait.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    if (stop && *stop) return;
  }
}

}  // namespace nv::renderer
