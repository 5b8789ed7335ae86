#pragma once
// Frame pacing: the target rate, when the next frame may start, and whether
// the driver's swap interval is holding frames back at all. Pure logic on
// the nanoseconds of MonotonicNs().
#include <csignal>
#include <cstdint>
#include <functional>

#include "platform/monotonic_clock.h"
#include "renderer/scene/display_options.h"

namespace nv::renderer {

// Frames a second to aim for: MaxFps when set (0 for unpaced), else the
// refresh rate, 60 when that is unknown (0 or below).
double TargetFps(const DisplayOptions& options, double refreshHz);

// Nanoseconds between frame starts at that rate; 0 for unpaced.
int64_t FramePeriodNs(double fps);

// Refresh rate of a video mode from its timings; 0 when they are unknown.
double ModeRefreshHz(unsigned long dotClock, unsigned int hTotal, unsigned int vTotal);

class FramePacer {
 public:
  explicit FramePacer(int64_t periodNs) : period_(periodNs) {}

  // Called once a frame has been swapped, at now: the absolute time the
  // next frame may start. One period after the previous start; when the
  // frame overran that, now, and the schedule starts again from there
  // instead of hurrying to catch up.
  int64_t NextStart(int64_t now);

  int64_t period() const { return period_; }

 private:
  int64_t period_;
  int64_t lastStart_ = 0;
  bool started_ = false;
};

// Watches the spacing of swaps after asking for a swap interval of 1: when
// most swaps of a block come well inside one refresh period, the interval
// has no effect (software GL, Xvfb) and the renderer must pace itself.
class SwapJudge {
 public:
  static constexpr int kBlock = 30;

  explicit SwapJudge(int64_t periodNs) : period_(periodNs) {}

  // After each swap. True from the block that showed the swaps unpaced on.
  bool Swapped(int64_t now);
  bool unpaced() const { return unpaced_; }

 private:
  int64_t period_;
  int64_t last_ = 0;
  bool any_ = false;
  int intervals_ = 0;
  int fast_ = 0;
  bool unpaced_ = false;
};

// Whether the renderer paces itself, frame by frame: MaxFps always does;
// otherwise the driver's swap interval is trusted until the swaps show it
// has no effect (on Xvfb and software GL the call succeeds and does
// nothing).
class SwapPacing {
 public:
  // Unless unpaced (MaxFps=0), asks for a swap interval of 1 through
  // requestInterval1, which says whether the driver took it.
  void Setup(const DisplayOptions& options, double refreshHz,
             const std::function<bool()>& requestInterval1);

  // Right after each swap: notes the swap, and sleeps until the next frame
  // is due when the renderer paces itself. Returns early once *stop is set.
  void AfterSwap(const volatile std::sig_atomic_t* stop = nullptr);

  bool selfPaced() const { return selfPaced_; }

 private:
  FramePacer pacer_{0};
  SwapJudge judge_{0};
  bool selfPaced_ = false;
  bool judging_ = false;
};

}  // namespace nv::renderer
