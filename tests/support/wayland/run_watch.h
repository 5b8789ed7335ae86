#pragma once
// For the tests and benchmarks that run the real launcher in the --sway
// world: which of our programs' processes are alive in this world, the
// sound server's playback streams, and sway's windows by title.
#include <sys/types.h>

#include <string>
#include <vector>

namespace nvtest::sway {

// Live (not zombie) processes of this world running the launcher or the
// renderer (by their program file's name); pids in ascending order.
struct Ours {
  std::vector<pid_t> launchers, renderers;
  bool none() const { return launchers.empty() && renderers.empty(); }
};
Ours OursNow();
// Polls until no process of ours is left; false after timeoutMs.
bool WaitNothingOurs(int timeoutMs);
// Polls until exactly this many launchers and renderers run; false after timeoutMs.
bool WaitForOurs(size_t launchers, size_t renderers, int timeoutMs);
std::string Describe(const Ours& ours);

// Polls `pactl list short sink-inputs` until it lists n streams.
bool WaitForSinkInputs(int n, int timeoutMs);

// Whether sway's tree has a window of this title now.
bool SwayHasWindow(const std::string& title);

}  // namespace nvtest::sway
