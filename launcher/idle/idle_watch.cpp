#include "launcher/idle/idle_watch.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace nv::idle {

namespace {

enum class State {
  Waiting,  // for the user to be away long enough
  Held,     // away long enough, but asked not to blank: waiting for either end
  Running,  // a run goes on until the next input
};

int Shorter(int a, int b) {
  if (a < 0) return b;
  if (b < 0) return a;
  return std::min(a, b);
}

}  // namespace

WatchEnd Watch(IdleSource& source, RunControl& run, const WatchOptions& options, int stopFd) {
  State state = State::Waiting;
  source.WatchIdle(options.idleMs);

  auto startRun = [&] {
    if (run.Start()) {
      state = State::Running;
      source.WatchActive();
    } else {
      // Tried again after another whole idle time.
      state = State::Waiting;
      source.WatchIdle(options.idleMs);
    }
  };
  auto watchAgain = [&] {
    state = State::Waiting;
    source.WatchIdle(options.idleMs);
  };

  std::vector<pollfd> fds;
  for (;;) {
    fds.clear();
    fds.push_back({stopFd, POLLIN, 0});
    const int ended = state == State::Running ? run.EndedFd() : -1;
    fds.push_back({ended, POLLIN, 0});
    for (int fd : source.Fds()) fds.push_back({fd, POLLIN, 0});
    int timeout = source.TimeoutMs();
    if (state == State::Held) timeout = Shorter(timeout, options.inhibitRecheckMs);

    const int n = poll(fds.data(), fds.size(), timeout);
    if (n < 0 && errno != EINTR) {
      run.Stop();
      return WatchEnd::Lost;
    }
    if (fds[0].revents) {
      run.Stop();
      return WatchEnd::Stopped;
    }
    if (state == State::Running && fds[1].revents) {
      run.Reap();
      watchAgain();
    }

    switch (source.Dispatch()) {
      case IdleEvent::Lost: run.Stop(); return WatchEnd::Lost;
      case IdleEvent::Idle:
        if (state != State::Waiting) break;
        if (source.Inhibited()) {
          state = State::Held;
          if (options.log) {
            std::fprintf(options.log, "Nivorelle.scr: held back by %s\n", source.HeldBy().c_str());
            std::fflush(options.log);
          }
          source.WatchActive();
        } else {
          startRun();
        }
        break;
      case IdleEvent::Active:
        if (state == State::Running) {
          run.Stop();
          watchAgain();
        } else if (state == State::Held) {
          watchAgain();
        }
        break;
      case IdleEvent::None:
        // Any wake may be the inhibitor's end (its bus, say) or the recheck.
        if (state == State::Held && !source.Inhibited()) startRun();
        break;
    }
  }
}

}  // namespace nv::idle
