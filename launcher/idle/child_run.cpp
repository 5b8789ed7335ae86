#include "launcher/idle/child_run.h"

#include "launcher/idle/idle_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace nv::idle {

namespace {

// A run given SIGTERM ends its renderer first; past this it is killed.
constexpr int kStopGraceMs = 5000;

int PidFd(pid_t pid) { return int(syscall(SYS_pidfd_open, pid, 0)); }

bool WaitFd(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    const int n = poll(&p, 1, ms);
    if (n >= 0) return n > 0;
    if (errno != EINTR) return false;
  }
}

}  // namespace

bool ChildRun::Start() {
  if (pid_ > 0) return true;
  // The launcher beside the watcher, whichever of the two programs it is.
  static const std::string launcher = ProgramBeside("Nivorelle.scr");
  if (launcher.empty()) return false;
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // The run ends with the watcher, even when the watcher is killed.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(0);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD}) signal(sig, SIG_DFL);
    char name[] = "Nivorelle.scr";
    char mode[] = "/s";
    char* argv[] = {name, mode, nullptr};
    execv(launcher.c_str(), argv);
    _exit(127);
  }
  pid_ = pid;
  pidfd_ = PidFd(pid);
  if (pidfd_ < 0) {
    std::fprintf(stderr, "Nivorelle.scr: cannot follow the run (pidfd_open): errno %d\n", errno);
    Stop();
    return false;
  }
  fcntl(pidfd_, F_SETFD, FD_CLOEXEC);
  return true;
}

void ChildRun::Reap() {
  if (pid_ <= 0) return;
  int status;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  if (pidfd_ >= 0) close(pidfd_);
  pidfd_ = -1;
}

void ChildRun::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  if (pidfd_ < 0 || !WaitFd(pidfd_, kStopGraceMs)) kill(pid_, SIGKILL);
  Reap();
}

}  // namespace nv::idle
