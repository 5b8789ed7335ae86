#include "renderer/scene/scene_clock.h"

namespace nv::renderer {

void StartFrameClock(FrameClock& clock, int64_t frequency, int64_t now) {
  clock.ClockFrequency = frequency;
  clock.ClockStart = now;
}

void ReadFrameClock(FrameClock& clock, int64_t now) {
  const int64_t ticks = now - clock.ClockStart;
  const int64_t frequency = clock.ClockFrequency;
  // ticks * 1000 / frequency, truncated alike, without ticks * 1000: at a
  // counter of some GHz that overflows within weeks.
  clock.FrameClockMs = ticks / frequency * 1000 + ticks % frequency * 1000 / frequency;
}

float StepFrameClock(FrameClock& clock) {
  const double t = double(clock.FrameClockMs) * double(0.001f);
  double dt = t - clock.PrevFrameSeconds;
  clock.PrevFrameSeconds = t;
  // A counter that went back holds the scene still; a stall does not fly
  // every bill off in one frame.
  if (dt < 0) dt = 0;
  if (dt > kMaxFrameStepSeconds) dt = kMaxFrameStepSeconds;
  return float(dt);
}

}  // namespace nv::renderer
