#pragma once
// The run an idle watcher starts: this same launcher with /s, as a child.
#include <sys/types.h>

#include "launcher/idle/idle_watch.h"

namespace nv::idle {

class ChildRun : public RunControl {
 public:
  ~ChildRun() override { Stop(); }
  bool Start() override;
  int EndedFd() const override { return pidfd_; }
  void Reap() override;
  void Stop() override;

 private:
  pid_t pid_ = -1;
  int pidfd_ = -1;
};

}  // namespace nv::idle
