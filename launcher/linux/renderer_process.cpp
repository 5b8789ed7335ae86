#include "launcher/linux/renderer_process.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

namespace nv::launcher {

namespace {

void SleepMs(int ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

}  // namespace

bool RendererProcess::Start(const std::string& program, const std::vector<std::string>& args) {
  if (running_) return false;
  // Everything the child needs is made before the fork: after it, only
  // async-signal-safe calls.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // Tells us whether exec worked: closed by exec, or carries its errno.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  // Its stdout: closed by the renderer when its run is over.
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(report[0]);
    close(report[1]);
    return false;
  }

  // Our end-signal handlers must not run in the child before exec resets
  // them: they would write into our signal pipe.
  sigset_t ends, old;
  sigemptyset(&ends);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&ends, sig);
  pthread_sigmask(SIG_BLOCK, &ends, &old);

  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    close(out[0]);
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // We may have died before the line above took effect.
    if (getppid() != parent) _exit(0);
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      if (null > 2) close(null);
    }
    dup2(out[1], 1);
    execv(program.c_str(), argv.data());
    const int err = errno;
    [[maybe_unused]] ssize_t n = write(report[1], &err, sizeof err);
    _exit(127);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  close(report[1]);
  close(out[1]);
  if (pid < 0) {
    close(report[0]);
    close(out[0]);
    return false;
  }
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  out_ = out[0];
  outClosed_ = false;
  int err = 0;
  ssize_t n;
  do {
    n = read(report[0], &err, sizeof err);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  pid_ = pid;
  running_ = true;
  if (n > 0) {
    Reap(true);
    return false;
  }
  return true;
}

void RendererProcess::Reap(bool block) {
  if (!running_) return;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == pid_ || (r < 0 && errno == ECHILD)) running_ = false;
  if (r == pid_ && WIFSIGNALED(status)) crashSignal_ = WTERMSIG(status);
}

bool RendererProcess::Alive() {
  Reap(false);
  return running_;
}

RendererProcess::~RendererProcess() {
  if (out_ >= 0) close(out_);
}

bool RendererProcess::RunOver() {
  if (!Alive()) return true;
  if (out_ < 0) return false;
  // Whatever it writes there is not for us: read past it to the end.
  char buf[256];
  ssize_t n;
  while ((n = read(out_, buf, sizeof buf)) > 0) {
  }
  if (n == 0) outClosed_ = true;
  return outClosed_;
}

bool RendererProcess::WaitEnd(int ms) {
  for (int waited = 0; waited < ms; waited += 10) {
    if (!Alive()) return true;
    SleepMs(10);
  }
  return !Alive();
}

bool RendererProcess::End(int graceMs) {
  if (!Alive()) return true;
  ourEnd_ = true;
  kill(pid_, SIGTERM);
  // Its run over is enough: it may wait for a key's release before it ends.
  for (int waited = 0; waited < graceMs; waited += 10) {
    if (RunOver()) return true;
    SleepMs(10);
  }
  if (RunOver()) return true;
  Kill();
  return false;
}

void RendererProcess::Kill() {
  if (!Alive()) return;
  ourEnd_ = true;
  kill(pid_, SIGKILL);
  Reap(true);
}

}  // namespace nv::launcher
