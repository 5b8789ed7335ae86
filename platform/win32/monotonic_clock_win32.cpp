// The performance counter, and a waitable timer for the sleep (high
// resolution where the system has it).
#include "platform/monotonic_clock.h"

#include <windows.h>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace nv {

int64_t MonotonicTicksPerSecond() {
  static const int64_t frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return int64_t(f.QuadPart);
  }();
  return frequency;
}

int64_t MonotonicTicks() {
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return c.QuadPart;
}

int64_t MonotonicNs() {
  const int64_t frequency = MonotonicTicksPerSecond();
  const int64_t ticks = MonotonicTicks();
  // In two steps, so the product stays within 64 bits.
  const int64_t seconds = ticks / frequency;
  const int64_t rest = ticks % frequency;
  return seconds * 1000000000 + rest * 1000000000 / frequency;
}

// No signals to wait for on Windows: stop is not looked at.
void SleepUntil(int64_t deadlineNs, const volatile std::sig_atomic_t*) {
  static const HANDLE timer = [] {
    HANDLE t = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                      TIMER_ALL_ACCESS);
    return t ? t : CreateWaitableTimerW(nullptr, TRUE, nullptr);
  }();
  // A timer may fire a little early: wait again for what is left.
  for (int64_t left; (left = deadlineNs - MonotonicNs()) > 0;) {
    LARGE_INTEGER due;
    due.QuadPart = -((left + 99) / 100);  // relative, in 100 ns units
    if (!timer || !SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE) ||
        WaitForSingleObject(timer, INFINITE) != WAIT_OBJECT_0) {
      Sleep(DWORD((left + 999999) / 1000000));
    }
  }
}

}  // namespace nv
