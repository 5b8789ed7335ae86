// Watches GNOME's idle time the way the idle watcher does, through the
// same source, and says each step on its standard output ("EVENT
// MONOTONIC_NS" lines): after MS idle milliseconds it asks about
// inhibitors, then runs CMD until the next input.
//   mutter_idle_probe MS [CMD ARGS...]
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "launcher/idle/idle_source.h"

namespace {

volatile sig_atomic_t stop = 0;

void Say(const char* what, long extra = -1) {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const long long ns = (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
  if (extra >= 0) {
    std::printf("%s %lld %ld\n", what, ns, extra);
  } else {
    std::printf("%s %lld\n", what, ns);
  }
  std::fflush(stdout);
}

pid_t StartRun(char** argv) {
  const pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[0], argv);
    _exit(127);
  }
  return pid;
}

void EndRun(pid_t* run) {
  if (*run <= 0) return;
  kill(*run, SIGTERM);
  int status = 0;
  waitpid(*run, &status, 0);
  *run = 0;
  Say("ended");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: mutter_idle_probe MS [CMD ARGS...]\n");
    return 2;
  }
  const long ms = std::atol(argv[1]);
  char** cmd = argc > 2 ? argv + 2 : nullptr;
  signal(SIGTERM, [](int) { stop = 1; });
  std::string why;
  auto source = nv::idle::OpenGnomeIdle(&why);
  if (!source) {
    std::printf("absent %s\n", why.c_str());
    return 1;
  }
  std::printf("watching %s\n", source->Name().c_str());
  source->WatchIdle(ms);
  Say("armed");
  pid_t run = 0;
  while (!stop) {
    std::vector<pollfd> fds;
    for (int fd : source->Fds()) fds.push_back({fd, POLLIN, 0});
    int timeout = source->TimeoutMs();
    // A run may end by itself (its own input rule): looked at now and then.
    if (run > 0 && (timeout < 0 || timeout > 100)) timeout = 100;
    poll(fds.data(), fds.size(), timeout);
    if (run > 0) {
      int status = 0;
      if (waitpid(run, &status, WNOHANG) == run) {
        run = 0;
        Say("run-ended", WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
      }
    }
    switch (source->Dispatch()) {
      case nv::idle::IdleEvent::None: break;
      case nv::idle::IdleEvent::Idle:
        if (source->Inhibited()) {
          Say("inhibited");
        } else {
          Say("idle");
          if (cmd) {
            run = StartRun(cmd);
            Say("run", run);
          }
        }
        source->WatchActive();
        break;
      case nv::idle::IdleEvent::Active:
        Say("active");
        EndRun(&run);
        source->WatchIdle(ms);
        break;
      case nv::idle::IdleEvent::Lost:
        Say("lost");
        EndRun(&run);
        return 3;
    }
  }
  EndRun(&run);
  return 0;
}
