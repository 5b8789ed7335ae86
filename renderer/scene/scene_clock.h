#pragma once
// The frame clock: milliseconds since the scene started, read from a
// counter of some ticks a second at the start of every frame, and the step
// each frame advances the scene by. No GL.
#include <cstdint>

namespace nv::renderer {

// A stall (a stopped process, a suspend, a debugger) moves the scene on by
// no more than this; ordinary frames, down to 1 a second, are far inside it.
inline constexpr double kMaxFrameStepSeconds = 2.0;

struct FrameClock {
  int64_t ClockStart = 0;
  int64_t ClockFrequency = 1;
  // Since ClockStart, read at each frame's start. 64 bits: a 32-bit count
  // wraps after 49.7 days.
  int64_t FrameClockMs = 0;
  double PrevFrameSeconds = 0.0;
};

void StartFrameClock(FrameClock& clock, int64_t frequency, int64_t now);
void ReadFrameClock(FrameClock& clock, int64_t now);

// The step from the previous frame to this one, in seconds: 0 when the
// counter went back, kMaxFrameStepSeconds at most.
float StepFrameClock(FrameClock& clock);

}  // namespace nv::renderer
