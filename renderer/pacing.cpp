#include "renderer/pacing.h"

#include <cerrno>
#include <ctime>

namespace nv::renderer {

double TargetFps(const DisplayOptions& options, double refreshHz) {
  if (options.maxFps >= 0) return options.maxFps;
  return refreshHz > 0 ? refreshHz : 60.0;
}

int64_t FramePeriodNs(double fps) { return fps > 0 ? int64_t(1e9 / fps + 0.5) : 0; }

double ModeRefreshHz(unsigned long dotClock, unsigned int hTotal, unsigned int vTotal) {
  if (dotClock == 0 || hTotal == 0 || vTotal == 0) return 0;
  return double(dotClock) / (double(hTotal) * double(vTotal));
}

int64_t FramePacer::NextStart(int64_t now) {
  if (period_ <= 0) return now;
  int64_t next = started_ ? lastStart_ + period_ : now;
  if (next < now) next = now;  // overran: restart the schedule, no burst
  started_ = true;
  lastStart_ = next;
  return next;
}

bool SwapJudge::Swapped(int64_t now) {
  if (unpaced_ || period_ <= 0) return unpaced_;
  if (any_) {
    ++intervals_;
    // Well inside one period: the swap did not wait for a refresh.
    if ((now - last_) * 4 < period_ * 3) ++fast_;
    if (intervals_ == kBlock) {
      unpaced_ = fast_ * 2 > kBlock;
      intervals_ = fast_ = 0;
    }
  }
  any_ = true;
  last_ = now;
  return unpaced_;
}

int64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void SleepUntil(int64_t deadlineNs, const volatile std::sig_atomic_t* stop) {
  timespec ts{};
  ts.tv_sec = time_t(deadlineNs / 1000000000);
  ts.tv_nsec = long(deadlineNs % 1000000000);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    if (stop && *stop) return;
  }
}

}  // namespace nv::renderer
