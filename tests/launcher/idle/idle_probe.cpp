// The Wayland idle source alone, for the tests: a line for each thing it
// tells, as the idle watcher would act on it.
//   nv_idle_probe MS [ROUNDS]
// Prints "source NAME", then per round "idle N" (N: milliseconds since the
// watch began) and "active N" (since the idle); "lost" when the compositor
// goes (status 2). Status 1, with the reason, when there is no source.
//   nv_idle_probe active
// Watches for input alone, with no idle notice first: "active N" (since
// the start), then status 0.
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "launcher/idle/idle_source.h"

namespace {

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

nv::idle::IdleEvent WaitFor(nv::idle::IdleSource& source) {
  for (;;) {
    std::vector<pollfd> fds;
    for (int fd : source.Fds()) fds.push_back({fd, POLLIN, 0});
    poll(fds.data(), fds.size(), source.TimeoutMs());
    const nv::idle::IdleEvent event = source.Dispatch();
    if (event != nv::idle::IdleEvent::None) return event;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: nv_idle_probe MS [ROUNDS]\n");
    return 1;
  }
  const bool activeOnly = std::string(argv[1]) == "active";
  const int64_t ms = std::atoll(argv[1]);
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 1000000;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::string why;
  std::unique_ptr<nv::idle::IdleSource> source = nv::idle::OpenWaylandIdle(&why);
  if (!source) {
    std::printf("none: %s\n", why.c_str());
    return 1;
  }
  std::printf("source %s\n", source->Name().c_str());
  if (activeOnly) {
    const int64_t start = NowMs();
    source->WatchActive();
    if (WaitFor(*source) == nv::idle::IdleEvent::Lost) {
      std::printf("lost\n");
      return 2;
    }
    std::printf("active %lld\n", static_cast<long long>(NowMs() - start));
    return 0;
  }
  for (int round = 0; round < rounds; ++round) {
    int64_t start = NowMs();
    source->WatchIdle(ms);
    nv::idle::IdleEvent event = WaitFor(*source);
    if (event == nv::idle::IdleEvent::Lost) break;
    std::printf("idle %lld\n", static_cast<long long>(NowMs() - start));
    start = NowMs();
    source->WatchActive();
    event = WaitFor(*source);
    if (event == nv::idle::IdleEvent::Lost) break;
    std::printf("active %lld\n", static_cast<long long>(NowMs() - start));
  }
  if (source->Dispatch() == nv::idle::IdleEvent::Lost) {
    std::printf("lost\n");
    return 2;
  }
  return 0;
}
