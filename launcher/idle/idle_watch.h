#pragma once
// The idle watcher's loop, apart from any window system or bus: it waits on
// an IdleSource, starts a run when the user has been away long enough and
// ends it when they come back. The real run and source come from
// idle_command.cpp; tests drive it with scripted ones.
#include <cstdint>
#include <cstdio>

#include "launcher/idle/idle_source.h"

namespace nv::idle {

// The run the watcher starts and ends.
class RunControl {
 public:
  virtual ~RunControl() = default;
  // Starts a run; false when none could be started.
  virtual bool Start() = 0;
  // Readable once the run has ended by itself; -1 while none goes on.
  virtual int EndedFd() const = 0;
  // After EndedFd became readable: collects the run.
  virtual void Reap() = 0;
  // Ends the run and waits until it has gone. Nothing when none goes on.
  virtual void Stop() = 0;
};

struct WatchOptions {
  int64_t idleMs = 0;
  // How often an inhibition is asked again while the user stays away, for
  // sources whose inhibitors give no notice of their end.
  int inhibitRecheckMs = 5000;
  // Where each hold is said in one line ("held back by …"); none if null.
  std::FILE* log = nullptr;
};

enum class WatchEnd {
  Stopped,  // stopFd became readable (a signal)
  Lost,     // the source said the session went away
};

// Watches until stopFd (a pipe's read end) becomes readable or the source
// is lost; any run it started has ended when it returns.
WatchEnd Watch(IdleSource& source, RunControl& run, const WatchOptions& options, int stopFd);

}  // namespace nv::idle
