/*
 * Decides after each swap whether to sleep and until when. SwapPacing::Setup must run first: it
 * turns the options into a period and picks between the pacer and the driver's interval. While the
 * driver is on trial, AfterSwap feeds SwapJudge, and a bad verdict hands over to FramePacer for
 * the rest of the run.
 */
#include "renderer/scene/pacing.h"

namespace nv::renderer {

double TargetFps(const DisplayOptions& options, double refreshHz) {
  if (options.maxFps >= 0) return options.maxFps;
  return refreshHz > 0 ? refreshHz : 60.0;
}

// The 0.5 rounds to the nearest nanosecond: 60 gives 16666667.
int64_t FramePeriodNs(double fps) { return fps > 0 ? int64_t(1e9 / fps + 0.5) : 0; }

double ModeRefreshHz(unsigned long dotClock, unsigned int hTotal, unsigned int vTotal) {
  if (dotClock == 0 || hTotal == 0 || vTotal == 0) return 0;
  return double(dotClock) / (double(hTotal) * double(vTotal));
}

int64_t FramePacer::NextStart(int64_t now) {
  if (period_ <= 0) return now;
  // With a period of 10 and a last start at 10, a swap at 17 gives 20; a swap at 25 gives 25, and
  // the next start is then due at 35.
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
      // Takes at least 16 fast intervals out of 30. The verdict is final, since later calls return
      // at the top.
      unpaced_ = fast_ * 2 > kBlock;
      intervals_ = fast_ = 0;
    }
  }
  any_ = true;
  last_ = now;
  return unpaced_;
}

void SwapPacing::Setup(const DisplayOptions& options, double refreshHz,
                       const std::function<bool()>& requestInterval1) {
  const int64_t period = FramePeriodNs(TargetFps(options, refreshHz));
  pacer_ = FramePacer(period);
  judge_ = SwapJudge(period);
  selfPaced_ = judging_ = false;
  if (period == 0) return;  // MaxFps=0: as fast as frames come
  const bool vsync = requestInterval1();
  // MaxFps sleeps even when the driver took the interval, as the refresh rate may be higher than
  // the limit.
  selfPaced_ = options.maxFps > 0 || !vsync;
  judging_ = !selfPaced_;
}

void SwapPacing::AfterSwap(const volatile std::sig_atomic_t* stop) {
  const int64_t now = MonotonicNs();
  if (judging_ && judge_.Swapped(now)) {
    judging_ = false;
    selfPaced_ = true;
  }
  if (!selfPaced_) return;
  const int64_t next = pacer_.NextStart(now);
  if (next > now) SleepUntil(next, stop);
}

}  // namespace nv::renderer
