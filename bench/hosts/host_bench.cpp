// Figures of the saver under Debian's XScreenSaver: from activation to the
// renderer's first frame in the host's window, and from deactivation to no
// process of ours left; the host's gears demo, taken in turn with ours, for
// the same first figure. Prints figures; judges nothing.
//
//   tests/support/envwrap.sh --x -- build/bench/host_bench [runs]
// (NV_BIN_DIR must point at build/bin; ./dev bench sets it.)
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/hosts/host_world.h"

namespace {

constexpr const char* kGears = "/usr/libexec/xscreensaver/gears";

// When the process started, on the CLOCK_MONOTONIC scale; 0 when unknown.
int64_t StartNs(pid_t pid) {
  const std::string stat = nvtest::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(stat.substr(close + 2));
  std::string field;
  for (int i = 3; i <= 22 && rest >> field; ++i) {
    if (i == 22) {
      timespec boot{}, mono{};
      clock_gettime(CLOCK_BOOTTIME, &boot);
      clock_gettime(CLOCK_MONOTONIC, &mono);
      const int64_t offset = (int64_t(boot.tv_sec) - mono.tv_sec) * 1000000000 +
                             (boot.tv_nsec - mono.tv_nsec);
      return int64_t(std::stoll(field) * (1e9 / double(sysconf(_SC_CLK_TCK)))) - offset;
    }
  }
  return 0;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  hosttest::HostWorld host;
  // The frame probe writes the first frame's time into a folder the saver's
  // user may write.
  std::string probe = host.Share(NV_FRAME_PROBE);
  const std::string probeDir = host.folder() + "/probe";
  std::filesystem::create_directories(probeDir);
  chmod(probeDir.c_str(), 0777);
  // The host's own GL demo beside ours, the two taken in turn, when it is
  // installed: saver 1 is ours, saver 2 the demo.
  const bool gears = access(kGears, X_OK) == 0;
  std::string args = "--root";
  if (gears) probe += ":" + host.Share(NV_EGL_FRAME_PROBE);
  if (gears) args += " \\n\\\n  GL: " + std::string(kGears) + " --root";
  if (!host.Start(args, {"LD_PRELOAD=" + probe, "NV_PROBE_DIR=" + probeDir})) {
    std::fprintf(stderr, "host did not start\n%s", host.Log().c_str());
    return 1;
  }
  std::vector<double> toFrame, startToFrame, toGone, gearsToFrame;
  for (int i = 0; i < runs * (gears ? 2 : 1); ++i) {
    const bool ours = !gears || i % 2 == 0;
    std::filesystem::remove(probeDir + "/first-frame");
    const int64_t start = nvtest::MonotonicNs();
    host.Command("-select", ours ? "1" : "2");
    int64_t frame = 0, saverStart = 0;
    for (int t = 0; t < 20000 && !frame; t += 5) {
      if (!saverStart && ours) {
        for (pid_t p : host.Ours())
          saverStart = saverStart ? std::min(saverStart, StartNs(p)) : StartNs(p);
      }
      const std::string s = nvtest::ReadFile(probeDir + "/first-frame");
      if (!s.empty())
        frame = std::atoll(s.c_str());
      else
        nvtest::SleepMs(5);
    }
    if (!frame) {
      std::fprintf(stderr, "no first frame (%s)\n%s", ours ? "ours" : "gears", host.Log().c_str());
      return 1;
    }
    nvtest::SleepMs(1500);
    const int64_t stop = nvtest::MonotonicNs();
    host.Command("-deactivate");
    if (!ours) {
      gearsToFrame.push_back((frame - start) / 1e6);
      std::printf("run %d: gears: activation to first frame %.0f ms\n", i / 2 + 1,
                  gearsToFrame.back());
      nvtest::SleepMs(1000);
      continue;
    }
    if (!host.WaitUntilNoneOfOurs(10000)) {
      std::fprintf(stderr, "processes left after deactivation\n");
      return 1;
    }
    toFrame.push_back((frame - start) / 1e6);
    startToFrame.push_back(saverStart ? (frame - saverStart) / 1e6 : 0);
    toGone.push_back((nvtest::MonotonicNs() - stop) / 1e6);
    // A slow end: what the host saw of it.
    if (toGone.back() > 1000) {
      const std::string log = host.Log();
      std::fprintf(stderr, "slow end, the host's log ends:\n%s\n",
                   log.substr(log.size() > 3000 ? log.size() - 3000 : 0).c_str());
    }
    std::printf(
        "run %d: activation to first frame %.0f ms (saver start to first frame %.0f ms), "
        "deactivation to nothing left %.0f ms\n",
        i / (gears ? 2 : 1) + 1, toFrame.back(), startToFrame.back(), toGone.back());
    nvtest::SleepMs(500);
  }
  std::printf(
      "median of %d: activation to first frame %.0f ms (target 500) [min %.0f max %.0f], saver "
      "start to first frame %.0f ms (target 800), deactivation to nothing left %.0f ms (target "
      "1000)\n",
      runs, Median(toFrame), *std::min_element(toFrame.begin(), toFrame.end()),
      *std::max_element(toFrame.begin(), toFrame.end()), Median(startToFrame), Median(toGone));
  if (gears)
    std::printf("median of %d: gears, activation to first frame %.0f ms [min %.0f max %.0f]\n", runs,
                Median(gearsToFrame), *std::min_element(gearsToFrame.begin(), gearsToFrame.end()),
                *std::max_element(gearsToFrame.begin(), gearsToFrame.end()));
  return 0;
}
