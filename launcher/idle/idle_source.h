#pragma once
// Where the idle watcher (`nivorelle --idle SECONDS`) learns that the user
// has left and come back. One source per session kind; the watcher polls
// its descriptors and asks it what happened.
#include <time.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nv::idle {

// The monotonic clock in milliseconds: the deadlines of the sources and of
// the inhibition service.
inline int64_t NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

enum class IdleEvent {
  None,    // nothing the watcher must act on
  Idle,    // the time given to WatchIdle has passed without input
  Active,  // input came after WatchActive
  Lost,    // the session went away: the watcher ends
};

class IdleSource {
 public:
  virtual ~IdleSource() = default;
  // What the source is, for the watcher's one line (e.g. "ext_idle_notifier_v1").
  virtual std::string Name() const = 0;
  // Descriptors to poll for input (POLLIN); may change after each Dispatch.
  virtual std::vector<int> Fds() const = 0;
  // The longest the watcher may wait before calling Dispatch even if no
  // descriptor is ready; -1 for no limit.
  virtual int TimeoutMs() const = 0;
  // From now on: Idle once `ms` pass without input (a repeat call re-arms).
  virtual void WatchIdle(int64_t ms) = 0;
  // From now on: Active at the next input.
  virtual void WatchActive() = 0;
  // After poll (ready or timed out): what happened since the last call.
  virtual IdleEvent Dispatch() = 0;
  // Whether the session asks not to blank now (asked just before a run
  // starts); sources whose idle notice already honours inhibitors say no.
  virtual bool Inhibited() { return false; }
  // After Inhibited() said yes: who asked, for the watcher's line.
  virtual std::string HeldBy() const { return Name(); }
  // A line for the watcher's start when the session's settings mean no run
  // can come as things stand (the X server's saver turned off); empty if not.
  virtual std::string StartNote() const { return ""; }
};

// Each returns nullptr, with the reason in *why, when the session does not
// offer that source.
std::unique_ptr<IdleSource> OpenWaylandIdle(
    std::string* why);  // ext_idle_notifier_v1, else org_kde_kwin_idle
std::unique_ptr<IdleSource> OpenGnomeIdle(std::string* why);  // org.gnome.Mutter.IdleMonitor
std::unique_ptr<IdleSource> OpenX11Idle(std::string* why);    // MIT-SCREEN-SAVER idle time

}  // namespace nv::idle
