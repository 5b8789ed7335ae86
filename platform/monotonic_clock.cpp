#include "platform/monotonic_clock.h"

#include <cerrno>
#include <ctime>

namespace nv {

int64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Microseconds: fine enough for frame steps, and (now - start) * 1000 stays
// within 64 bits for centuries.
int64_t MonotonicTicksPerSecond() { return 1000000; }

int64_t MonotonicTicks() { return MonotonicNs() / 1000; }

void SleepUntil(int64_t deadlineNs, const volatile std::sig_atomic_t* stop) {
  timespec ts{};
  ts.tv_sec = time_t(deadlineNs / 1000000000);
  ts.tv_nsec = long(deadlineNs % 1000000000);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    if (stop && *stop) return;
  }
}

}  // namespace nv
