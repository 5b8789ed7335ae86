// The idle watcher under headless sway (two outputs, org_kde_kwin_idle):
// the compositor's idle notice to the run's first frame (swapped, and
// shown on both outputs in grim's shots), a virtual pointer's motion to
// nothing of the run left, and the watcher's CPU and memory while it
// waits. Runs itself inside an envwrap world.
//   sway_idle_bench [ROUNDS, default 5]
// The idle notice is heard on a connection of the benchmark's own with the
// watcher's timeout: sway restarts every notification's timer at each
// input, so both fire together after the motion.
#include <dirent.h>
#include <poll.h>
#include <sys/prctl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "launcher/idle/idle_source.h"
#include "tests/support/nvtest.h"
#include "tests/support/test_world.h"
#include "tests/support/wayland/sway_support.h"

namespace {

constexpr int kIdleSeconds = 2;

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
double Max(const std::vector<double>& v) {
  return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// Whether any live process descends from pid.
bool HasDescendants(pid_t pid) {
  std::map<pid_t, std::vector<pid_t>> children;
  if (DIR* dir = opendir("/proc")) {
    while (dirent* e = readdir(dir)) {
      const pid_t p = std::atoi(e->d_name);
      if (p <= 0) continue;
      const std::string stat = nvtest::ReadFile("/proc/" + std::string(e->d_name) + "/stat");
      const size_t close = stat.rfind(')');
      if (close == std::string::npos || close + 4 >= stat.size() || stat[close + 2] == 'Z')
        continue;
      children[std::atoi(stat.c_str() + close + 4)].push_back(p);
    }
    closedir(dir);
  }
  return !children[pid].empty();
}

// Waits for the source's next event; its time, 0 when lost or after timeoutMs.
int64_t WaitEvent(nv::idle::IdleSource& source, int timeoutMs) {
  const int64_t end = nvtest::MonotonicNs() + int64_t(timeoutMs) * 1000000;
  while (nvtest::MonotonicNs() < end) {
    std::vector<pollfd> fds;
    for (int fd : source.Fds()) fds.push_back({fd, POLLIN, 0});
    const int wait = source.TimeoutMs();
    poll(fds.data(), fds.size(), wait < 0 || wait > 100 ? 100 : wait);
    const nv::idle::IdleEvent event = source.Dispatch();
    if (event == nv::idle::IdleEvent::Lost) return 0;
    if (event != nv::idle::IdleEvent::None) return nvtest::MonotonicNs();
  }
  return 0;
}

int64_t FileNs(const std::string& path) { return std::atoll(nvtest::ReadFile(path).c_str()); }

long RssKb(pid_t pid) {
  const std::string status = nvtest::ReadFile("/proc/" + std::to_string(pid) + "/status");
  const size_t at = status.find("VmRSS:");
  return at == std::string::npos ? 0 : std::atol(status.c_str() + at + 6);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("NV_BIN_DIR", NV_BIN_DIR_PATH, 0);
  nvtest::EnterWorld(argc, argv, NV_ENVWRAP, {"--sway", "--timeout", "1200"});
  nvtest::WorldDir();
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  prctl(PR_SET_CHILD_SUBREAPER, 1);

  std::string why;
  std::unique_ptr<nv::idle::IdleSource> source = nv::idle::OpenWaylandIdle(&why);
  if (!source) {
    std::printf("no idle source: %s\n", why.c_str());
    return 1;
  }

  // Waiting, with a time that does not pass meanwhile.
  {
    nvtest::Proc waiting = nvtest::Spawn({nvtest::LauncherProgram(), "--idle", "3600"}, {},
                                         nvtest::TmpDir() + "/waiting.log");
    nvtest::SleepMs(1000);
    const double cpu0 = nvtest::CpuSeconds(waiting.pid());
    const int64_t t0 = nvtest::MonotonicNs();
    nvtest::SleepMs(10000);
    const double cpu = (nvtest::CpuSeconds(waiting.pid()) - cpu0) /
                       (double(nvtest::MonotonicNs() - t0) / 1e9) * 100.0;
    std::printf("watcher waiting (sway, %s): CPU %.2f %% of a core over 10 s, RSS %ld kB\n",
                source->Name().c_str(), cpu, RssKb(waiting.pid()));
    waiting.Kill(15);
    waiting.Wait(5000);
  }

  const std::string probe = nvtest::FreshFolder("probe");
  nvtest::Proc watcher =
      nvtest::Spawn({nvtest::LauncherProgram(), "--idle", std::to_string(kIdleSeconds)},
                    {std::string("LD_PRELOAD=") + NV_FRAME_PROBE, "NV_PROBE_DIR=" + probe},
                    nvtest::TmpDir() + "/watcher.log");
  // The first run comes at an idle time counted from no input at all.
  if (!nvtest::WaitForFile(probe + "/first-frame", watcher, 60000)) {
    std::printf("the watcher started no run:\n%s\n",
                nvtest::ReadFile(nvtest::TmpDir() + "/watcher.log").c_str());
    return 1;
  }
  std::vector<double> toFrame, toShown, toGone;
  for (int round = 0; round < rounds; ++round) {
    nvtest::sway::WaitForScene("HEADLESS-1", 30000);
    std::remove((probe + "/first-frame").c_str());
    source->WatchIdle(kIdleSeconds * 1000);
    const int64_t moved0 = nvtest::MonotonicNs();
    if (nvtest::Sh(std::string(NV_POINTER_MOVER) + " 1 >/dev/null 2>&1") != 0) return 1;
    const int64_t moved = nvtest::MonotonicNs();
    while (HasDescendants(watcher.pid()) && nvtest::MonotonicNs() - moved < 10000000000) {
      nvtest::SleepMs(2);
    }
    toGone.push_back(double(nvtest::MonotonicNs() - moved) / 1e6);
    const int64_t idle = WaitEvent(*source, 30000);
    if (!idle) return 1;
    if (!nvtest::WaitForFile(probe + "/first-frame", watcher, 60000)) return 1;
    toFrame.push_back(double(FileNs(probe + "/first-frame") - idle) / 1e6);
    bool both = nvtest::sway::WaitForScene("HEADLESS-1", 30000) &&
                nvtest::sway::WaitForScene("HEADLESS-2", 30000);
    toShown.push_back(both ? double(nvtest::MonotonicNs() - idle) / 1e6 : 0);
    std::printf(
        "round %d: motion %.0f ms; gone %.0f ms after it; frame %.0f ms, both shown "
        "%.0f ms after the idle notice\n",
        round + 1, double(moved - moved0) / 1e6, toGone.back(), toFrame.back(), toShown.back());
    std::fflush(stdout);
  }
  std::printf("\nover %d rounds, median (max), ms:\n", rounds);
  std::printf("  idle notice -> first frame swapped      %7.0f (%.0f)\n", Median(toFrame),
              Max(toFrame));
  std::printf("  idle notice -> scene on both outputs    %7.0f (%.0f)\n", Median(toShown),
              Max(toShown));
  std::printf("  pointer motion -> no process of the run %7.0f (%.0f)\n", Median(toGone),
              Max(toGone));
  watcher.Kill(15);
  watcher.Wait(10000);
  return 0;
}
