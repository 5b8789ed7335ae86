#pragma once
// Pieces shared by the tests that run the real launcher with the stand-in
// renderer: an application folder, the stand-in's report, and waiting for
// a process to be gone.
#include <sys/types.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace launchertest {

// TmpDir()/app holding a copy of the launcher with the stand-in renderer
// beside it as "Nivorelle.dll"; the launcher's path.
std::string AppWithFakeRenderer();

// The file the stand-in reports into, and the environment that names it
// (plus NV_FAKE_RENDERER=behaviour when one is given).
std::string ReportPath();
std::vector<std::string> FakeEnv(const std::string& behaviour = "");
// The same, with the pointer probe preloaded into the launcher, noting
// into the report too (so the order of both shows).
std::vector<std::string> ProbedEnv(const std::string& behaviour = "");

// Values of "key=value" lines of the report, in order.
std::vector<std::string> ReportValues(const std::string& key);
// Polls until the report has a line key=... (count times); false on timeout.
bool WaitForReport(const std::string& key, int timeoutMs, size_t count = 1);
// The stand-in's pid from its report (its first start), or 0.
pid_t FakePid();

// Makes this process the reaper of orphans below it, so a renderer whose
// launcher died comes to us and its end can be seen exactly.
void BecomeSubreaper();
// Polls until pid has ended (reaping it if it is ours); false on timeout.
bool WaitGone(pid_t pid, int timeoutMs);
// Polls until pid has a handler for every one of signals (SigCgt in
// /proc/PID/status); false on timeout or once it has ended.
bool WaitForCaughtSignals(pid_t pid, std::initializer_list<int> signals, int timeoutMs);

// A top-level X window of the test, standing for a host's window.
class HostWindow {
 public:
  HostWindow(int w, int h);
  ~HostWindow();
  unsigned long id() const { return win_; }

 private:
  void* dpy_ = nullptr;
  unsigned long win_ = 0;
};

// A listening Unix socket in the test's folder, standing for a Wayland
// compositor's: it takes connections and never answers, so only what the
// launcher decides before its toolkit starts can be tested with it.
class FakeCompositorSocket {
 public:
  FakeCompositorSocket();
  ~FakeCompositorSocket();
  FakeCompositorSocket(const FakeCompositorSocket&) = delete;
  FakeCompositorSocket& operator=(const FakeCompositorSocket&) = delete;
  const std::string& path() const { return path_; }
  // The environment of a start in a Wayland session on it, without X.
  std::vector<std::string> Env() const;

 private:
  std::string path_;
  int fd_ = -1;
};

// The root window of the default screen.
unsigned long TheRootWindow();

// The window id the stand-in was handed (--window-id VALUE, 0x hex or
// decimal), or 0 when it was started otherwise.
unsigned long HandedWindow();

}  // namespace launchertest
