#pragma once
// The run form's liveness poll, free of any window system so tests call it
// directly. The renderer's window appears only some time after its process
// starts, so a poll that finds no window ends the run only once the window
// has been seen, or the renderer is known not to be running, or the grace
// period since its start has passed.
#include <cstdint>

namespace nv::launcher {

class LivenessPoll {
 public:
  static constexpr int64_t kGraceMs = 10000;

  // Before RendererStarted; kGraceMs unless a front end says otherwise.
  void SetGraceMs(int64_t graceMs) { graceMs_ = graceMs; }

  // The renderer was started at startMs; started is false when it could not
  // be started at all (then nothing is waited for).
  void RendererStarted(int64_t startMs, bool started) {
    startMs_ = startMs;
    started_ = started;
  }

  // One tick: whether the window was found and whether the renderer's
  // process is still alive. True when the run must end.
  bool Tick(int64_t nowMs, bool windowFound, bool processAlive = true);

  bool WindowSeen() const { return seen_; }

 private:
  int64_t graceMs_ = kGraceMs;
  int64_t startMs_ = 0;
  bool started_ = false;
  bool seen_ = false;
};

}  // namespace nv::launcher
