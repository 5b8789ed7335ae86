#pragma once
// The one monotonic clock: it never goes back and is not moved by changes
// of the wall-clock time. CLOCK_MONOTONIC on Linux, the performance counter
// on Windows.
#include <csignal>
#include <cstdint>

namespace nv {

// Ticks a second of MonotonicTicks(); constant for the process.
int64_t MonotonicTicksPerSecond();

// The clock in its own ticks, for the frame clock (what
// QueryPerformanceCounter gives on Windows; microseconds on Linux).
int64_t MonotonicTicks();

// The same clock in nanoseconds, for pacing and waits.
int64_t MonotonicNs();

// Sleeps until the absolute MonotonicNs() time, through interruptions
// unless stop becomes true (a signal handler's flag). No spinning.
void SleepUntil(int64_t deadlineNs, const volatile std::sig_atomic_t* stop = nullptr);

}  // namespace nv
