#pragma once
// The renderer as a real child of the launcher: it ends when the launcher
// dies (parent-death signal), it is reaped, and it can be ended on request.
#include <sys/types.h>

#include <string>
#include <vector>

namespace nv::launcher {

class RendererProcess {
 public:
  RendererProcess() = default;
  RendererProcess(const RendererProcess&) = delete;
  RendererProcess& operator=(const RendererProcess&) = delete;
  ~RendererProcess();

  // Starts program with args (no shell). Its stdin is /dev/null, its
  // stdout a pipe of ours (RunOver), its stderr is ours. It gets SIGTERM should this process die
  // first. False when the program could not be executed (nothing runs then).
  bool Start(const std::string& program, const std::vector<std::string>& args);

  // Whether it still runs; reaps it once it has ended.
  bool Alive();

  // Whether its run is over: it has ended, or closed its stdout, as the
  // renderer does when a key ends the run and it only waits, out of sight,
  // for that key's release.
  bool RunOver();

  // Waits up to ms for it to end by itself; whether it has.
  bool WaitEnd(int ms);

  // SIGTERM, then SIGKILL once graceMs have passed; returns when its run is
  // over (RunOver). True when SIGTERM was enough.
  bool End(int graceMs);

  // SIGKILL if it still runs, and reap it.
  void Kill();

  pid_t pid() const { return pid_; }
  // Our end of its stdout (readable when RunOver may have changed), or -1.
  int runFd() const { return out_; }

  // The signal it died on when that was none of ours (End, Kill): a crash,
  // or someone else's kill. 0 otherwise, and while it runs.
  int CrashSignal() const { return ourEnd_ ? 0 : crashSignal_; }

 private:
  void Reap(bool block);

  pid_t pid_ = 0;
  bool running_ = false;
  bool ourEnd_ = false;
  int crashSignal_ = 0;
  int out_ = -1;  // our end of its stdout
  bool outClosed_ = false;
};

}  // namespace nv::launcher
