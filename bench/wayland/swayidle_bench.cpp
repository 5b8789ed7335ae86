// docs/idle.md's swayidle recipe timed in a headless sway (outputs 1024x768
// and 800x600, a bar): from the idle timeout's command to the renderer's
// first frame on each output (swapped, and shown in a grim shot), and from
// activity (a virtual pointer's motion) to resume's command and on to no
// process of ours left. Each cycle has a swayidle of its own:
//   swayidle timeout 2 'STAMP fired Nivorelle.scr /s' resume 'STAMP resumed Nivorelle.scr --stop'
// where STAMP is this program noting the monotonic clock, then becoming the
// launcher. Beside them, in the same run, "/s" started directly to the first
// frame, on Wayland and on X11 (Xvfb 1024x768). Prints figures; judges nothing.
//   wayland_swayidle_bench [CYCLES, default 5]
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/nvtest.h"
#include "tests/support/test_world.h"
#include "tests/support/wayland/run_watch.h"
#include "tests/support/wayland/sway_support.h"

namespace {

constexpr const char* kOutputs[] = {"HEADLESS-1", "HEADLESS-2"};

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string Range(const std::vector<double>& v) {
  if (v.empty()) return "none";
  char s[96];
  std::snprintf(s, sizeof s, "%.0f ms (%.0f-%.0f)", Median(v),
                *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
  return s;
}

// --stamp FILE PROGRAM ARGS...: the clock into FILE, then PROGRAM in our place.
[[noreturn]] void StampAndExec(char** argv) {
  const std::string file = argv[2];
  nvtest::WriteFile(file + ".part", std::to_string(nvtest::MonotonicNs()));
  std::rename((file + ".part").c_str(), file.c_str());
  execv(argv[3], argv + 3);
  std::perror(argv[3]);
  std::_Exit(127);
}

int64_t ReadNs(const std::string& path) { return std::atoll(nvtest::ReadFile(path).c_str()); }

double Ms(int64_t from, int64_t to) { return double(to - from) / 1e6; }

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--stamp") == 0) StampAndExec(argv);
  setenv("NV_BIN_DIR", NV_BIN_DIR_PATH, 0);
  nvtest::EnterWorld(argc, argv, NV_ENVWRAP,
                     {"--x", "--sway", "--outputs", "1024x768,800x600", "--timeout", "1200"});
  nvtest::WorldDir();
  const int cycles = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  char self[4096] = {0};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return 1;
  const std::string launcher = nvtest::LauncherProgram();
  const char* threads = std::getenv("LP_NUM_THREADS");
  std::printf(
      "headless sway 1.7 (pixman; HEADLESS-1 1024x768 with a bar, HEADLESS-2 800x600), swayidle "
      "timeout 2, beside Xvfb 1024x768x24; Mesa llvmpipe, LP_NUM_THREADS=%s, default settings (2000 bills, no music)\n",
      threads ? threads : "(default)");

  std::vector<double> idleFired, swapped[2], shown[2], toResume, resumeGone, activityGone;
  for (int cycle = 0; cycle < cycles; ++cycle) {
    const std::string dir = nvtest::FreshFolder("cycle");
    const std::string start = "env LD_PRELOAD=" NV_FRAME_PROBE " NV_PROBE_DIR=" + Quoted(dir) +
                              " " + Quoted(self) + " --stamp " + Quoted(dir + "/fired") + " " +
                              Quoted(launcher) + " /s";
    const std::string stop = Quoted(self) + " --stamp " + Quoted(dir + "/resumed") + " " +
                             Quoted(launcher) + " --stop";
    const int64_t began = nvtest::MonotonicNs();
    nvtest::Proc idle = nvtest::Spawn({"swayidle", "timeout", "2", start, "resume", stop}, {},
                                      dir + "/swayidle.log");
    bool seen[2] = {false, false};
    const int64_t end = began + 60'000'000'000;
    while ((!seen[0] || !seen[1]) && nvtest::MonotonicNs() < end) {
      for (int k = 0; k < 2; ++k) {
        if (seen[k] || !nvtest::sway::LookAt(nvtest::sway::Shot(kOutputs[k])).scene()) continue;
        seen[k] = true;
        shown[k].push_back(double(nvtest::MonotonicNs()));
      }
    }
    if (!seen[0] || !seen[1] || !nvtest::Exists(dir + "/fired")) {
      std::printf("cycle %d: the saver did not show\n%s", cycle,
                  nvtest::ReadFile(dir + "/swayidle.log").c_str());
      return 1;
    }
    const int64_t fired = ReadNs(dir + "/fired");
    idleFired.push_back(Ms(began, fired));
    for (int k = 0; k < 2; ++k) {
      shown[k].back() = Ms(fired, int64_t(shown[k].back()));
      const std::string f = dir + "/first-frame-" + std::to_string(k);
      if (nvtest::Exists(f)) swapped[k].push_back(Ms(fired, ReadNs(f)));
    }
    nvtest::SleepMs(1000);

    // Activity: the virtual pointer to the middle of HEADLESS-1.
    const int64_t moved = nvtest::MonotonicNs();
    nvtest::Proc pointer = nvtest::Spawn({NV_POINTER_MOVER, "at", "2800", "5000", "100"}, {},
                                         dir + "/pointer.log");
    while (!nvtest::Exists(dir + "/resumed") && nvtest::MonotonicNs() < moved + 10'000'000'000)
      nvtest::SleepMs(1);
    // Idle again, it would start the saver 2 s later.
    idle.Kill(SIGTERM);
    if (!nvtest::Exists(dir + "/resumed")) {
      std::printf("cycle %d: resume did not run\n", cycle);
      return 1;
    }
    while (!nvtest::sway::OursNow().none() && nvtest::MonotonicNs() < moved + 20'000'000'000)
      usleep(2000);
    const int64_t gone = nvtest::MonotonicNs();
    const int64_t resumed = ReadNs(dir + "/resumed");
    toResume.push_back(Ms(moved, resumed));
    resumeGone.push_back(Ms(resumed, gone));
    activityGone.push_back(Ms(moved, gone));
    pointer.Wait(5000);
    idle.Wait(5000);
    // The next cycle's shots must not see this one's last frame.
    for (const char* output : kOutputs) nvtest::sway::WaitForNoScene(output, 10000);
  }

  // "/s" started directly: spawn to the first frame swapped (each surface on
  // Wayland, the one window on X11).
  std::vector<double> direct[2], directX11;
  for (int cycle = 0; cycle < cycles; ++cycle) {
    for (bool x11 : {false, true}) {
      const std::string dir = nvtest::FreshFolder("direct");
      const int64_t t0 = nvtest::MonotonicNs();
      nvtest::Proc run =
          nvtest::Spawn({launcher, "/s"},
                        {std::string("LD_PRELOAD=") + NV_FRAME_PROBE, "NV_PROBE_DIR=" + dir,
                         std::string("NIVORELLE_BACKEND=") + (x11 ? "x11" : "wayland")},
                        dir + "/launcher.log");
      const std::string want = dir + (x11 ? "/first-frame" : "/first-frame-1");
      nvtest::WaitForFile(want, run, 60000);
      if (x11) {
        if (nvtest::Exists(want)) directX11.push_back(Ms(t0, ReadNs(want)));
      } else {
        for (int k = 0; k < 2; ++k) {
          const std::string f = dir + "/first-frame-" + std::to_string(k);
          if (nvtest::Exists(f)) direct[k].push_back(Ms(t0, ReadNs(f)));
        }
      }
      run.Kill(SIGTERM);
      run.Wait(10000);
      nvtest::sway::WaitNothingOurs(10000);
      if (!x11)
        for (const char* output : kOutputs) nvtest::sway::WaitForNoScene(output, 10000);
    }
  }

  std::printf("%d cycles, median (min-max):\n", cycles);
  const auto line = [](const std::string& label, const std::vector<double>& v) {
    std::printf("  %-56s %s\n", label.c_str(), Range(v).c_str());
  };
  line("swayidle start to its timeout's command", idleFired);
  for (int k = 0; k < 2; ++k)
    line("timeout to the first frame swapped, surface " + std::to_string(k), swapped[k]);
  for (int k = 0; k < 2; ++k)
    line(std::string("timeout to the first shot with the scene, ") + kOutputs[k], shown[k]);
  line("pointer motion (its client started) to resume's command", toResume);
  line("resume's command to nothing of ours left", resumeGone);
  line("pointer motion to nothing of ours left", activityGone);
  for (int k = 0; k < 2; ++k)
    line("/s to the first frame swapped, Wayland, surface " + std::to_string(k), direct[k]);
  line("/s to the first frame swapped, X11 (Xvfb 1024x768)", directX11);
  return 0;
}
