#pragma once
// A monotonic high-resolution counter (what QueryPerformanceCounter and
// QueryPerformanceFrequency give the renderer's frame clock).
#include <cstdint>

namespace nv {

// Counts per second of FrameCounter(); constant for the process.
int64_t FrameCounterFrequency();

// The current count of a clock that never goes back and is not moved by
// changes of the wall-clock time.
int64_t FrameCounter();

}  // namespace nv
