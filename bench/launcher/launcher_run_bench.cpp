// Figures of a real saver run: from "/s" to the renderer's first frame,
// from the key to the launcher gone, the launcher's CPU share and resident
// memory while the renderer draws, and from SIGTERM to nothing left (a run of
// its own and a hosted one; 1 s into the run, and 50 ms and 200 ms after its
// start, within the pause), and from "--stop" to nothing left. Prints
// figures; judges nothing.
//
//   tests/support/envwrap.sh --x -- build/bench/launcher_run_bench [runs]
// (NV_BIN_DIR must point at build/bin; ./dev bench sets it.)
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dirent.h>
#include <csignal>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/x11/window_find.h"
#include "tests/support/nvtest.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Whether the window shows anything but black: the first frame is on screen.
bool HasPicture(Display* dpy, Window w) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(dpy, w, &a) || a.map_state != IsViewable) return false;
  XImage* img = XGetImage(dpy, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (!img) return false;
  bool any = false;
  const int bytes = img->bytes_per_line * img->height;
  for (int i = 0; i < bytes && !any; i += 4)
    any = (img->data[i] | img->data[i + 1] | img->data[i + 2]) != 0;
  XDestroyImage(img);
  return any;
}

// Whether the process runs on our display (others may be at work beside us).
bool OnOurDisplay(const char* pid) {
  std::ifstream f(std::string("/proc/") + pid + "/environ", std::ios::binary);
  std::string env((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const char* d = std::getenv("DISPLAY");
  return d && env.find(std::string("DISPLAY=") + d + '\0') != std::string::npos;
}

// Whether a process runs this program (its name as the kernel keeps it).
bool ProgramRunning(const std::string& comm) {
  DIR* d = opendir("/proc");
  bool found = false;
  while (dirent* e = d ? readdir(d) : nullptr) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    // "pid (comm) state ...": zombies of earlier runs do not count.
    std::ifstream f(std::string("/proc/") + e->d_name + "/stat");
    std::string line;
    if (std::getline(f, line) && line.find("(" + comm + ") ") != std::string::npos &&
        line.find(") Z") == std::string::npos && OnOurDisplay(e->d_name)) {
      found = true;
      break;
    }
  }
  if (d) closedir(d);
  return found;
}

void Summary(const char* what, std::vector<double> v, const char* target) {
  std::sort(v.begin(), v.end());
  std::printf("%-34s median %7.1f ms  min %7.1f  max %7.1f   (target %s)\n", what, v[v.size() / 2],
              v.front(), v.back(), target);
}

}  // namespace

int main(int argc, char** argv) {
  nvtest::WorldDir();  // its runs write the settings file: only inside a world
  const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  const std::string launcher = nvtest::LauncherProgram();
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy || nvtest::BinDir().empty()) {
    std::fprintf(stderr, "needs DISPLAY and NV_BIN_DIR\n");
    return 2;
  }
  std::vector<double> started, window, frame, gone;
  double cpuShare = 0, rss = 0, hwm = 0;
  for (int r = 0; r < runs; ++r) {
    const auto t0 = Clock::now();
    nvtest::Proc p = nvtest::Spawn({launcher, "/s"});
    while (!ProgramRunning(nv::kRendererFileName) && Ms(t0, Clock::now()) < 20000) usleep(500);
    started.push_back(Ms(t0, Clock::now()));
    Window w = 0;
    while (!w && Ms(t0, Clock::now()) < 20000)
      w = nv::x11::FindWindowByTitle(dpy, nv::kRendererWindowTitle);
    if (!w) {
      std::fprintf(stderr, "run %d: no renderer window\n", r);
      return 1;
    }
    window.push_back(Ms(t0, Clock::now()));
    while (!HasPicture(dpy, w) && Ms(t0, Clock::now()) < 20000) usleep(2000);
    frame.push_back(Ms(t0, Clock::now()));

    if (r == 0) {
      // The launcher's own cost while the renderer runs: 10 s of polling.
      nvtest::SleepMs(1000);
      const double c0 = nvtest::CpuSeconds(p.pid());
      const auto m0 = Clock::now();
      nvtest::SleepMs(10000);
      cpuShare = (nvtest::CpuSeconds(p.pid()) - c0) / (Ms(m0, Clock::now()) / 1000.0) * 100.0;
      rss = nvtest::StatusMb(p.pid(), "VmRSS");
      hwm = nvtest::StatusMb(p.pid(), "VmHWM");
    } else {
      nvtest::SleepMs(300);
    }
    const auto k = Clock::now();
    nvtest::Sh("xdotool key --window " + std::to_string(w) +
               " a >/dev/null 2>&1; xdotool keyup a >/dev/null 2>&1");
    while (p.Running() && Ms(k, Clock::now()) < 10000) usleep(1000);
    gone.push_back(Ms(k, Clock::now()));
    p.Wait(5000);
    nvtest::WaitForNoWindow(nv::kRendererWindowTitle, 5000);
  }
  // Asked to end as a host does it: SIGTERM to the launcher, until neither it
  // nor its renderer runs.
  std::vector<double> hostedStarted, termGone[2];
  const char* modes[2] = {"/s", "--root"};
  for (int m = 0; m < 2; ++m) {
    for (int r = 0; r < runs; ++r) {
      const auto t0 = Clock::now();
      nvtest::Proc p = nvtest::Spawn({launcher, modes[m]});
      while (!ProgramRunning("Nivorelle.dll") && Ms(t0, Clock::now()) < 20000) usleep(500);
      if (m == 1) hostedStarted.push_back(Ms(t0, Clock::now()));
      nvtest::SleepMs(1000);
      const auto k = Clock::now();
      p.Kill(SIGTERM);
      while ((p.Running() || ProgramRunning("Nivorelle.dll")) && Ms(k, Clock::now()) < 10000)
        usleep(500);
      termGone[m].push_back(Ms(k, Clock::now()));
      p.Wait(5000);
    }
  }

  // Ended as an idle daemon's resume does it: "--stop", until it has
  // returned and until neither the launcher nor its renderer runs.
  std::vector<double> stopReturned, stopGone;
  for (int r = 0; r < runs; ++r) {
    const auto t0 = Clock::now();
    nvtest::Proc p = nvtest::Spawn({launcher, "/s"});
    while (!ProgramRunning("Nivorelle.dll") && Ms(t0, Clock::now()) < 20000) usleep(500);
    nvtest::SleepMs(1000);
    const auto k = Clock::now();
    nvtest::Proc stop = nvtest::Spawn({launcher, "--stop"});
    stop.Wait(10000);
    stopReturned.push_back(Ms(k, Clock::now()));
    while ((p.Running() || ProgramRunning("Nivorelle.dll")) && Ms(k, Clock::now()) < 10000)
      usleep(500);
    stopGone.push_back(Ms(k, Clock::now()));
    p.Wait(5000);
  }

  // SIGTERM early, 50 and 200 ms after the start: for "/s" within the pause.
  // How many runs ended through the end steps (status 0) rather than by the
  // signal's default action (before the launcher caught it) is counted too.
  struct Early {
    const char* mode;
    int atMs;
    std::vector<double> gone;
    int endSteps = 0;
  };
  Early early[] = {{"/s", 50, {}}, {"/s", 200, {}}, {"--root", 50, {}}, {"--root", 200, {}}};
  for (Early& e : early) {
    for (int r = 0; r < runs; ++r) {
      const auto t0 = Clock::now();
      nvtest::Proc p = nvtest::Spawn({launcher, e.mode});
      while (Ms(t0, Clock::now()) < e.atMs) usleep(200);
      const auto k = Clock::now();
      p.Kill(SIGTERM);
      while ((p.Running() || ProgramRunning("Nivorelle.dll")) && Ms(k, Clock::now()) < 10000)
        usleep(500);
      e.gone.push_back(Ms(k, Clock::now()));
      if (p.Wait(5000) == 0) ++e.endSteps;
    }
  }

  std::printf("launcher run, %d runs, screen %dx%d\n", runs, DisplayWidth(dpy, 0),
              DisplayHeight(dpy, 0));
  Summary("/s to renderer started", started, "- (500 ms of it the pause)");
  Summary("/s to renderer window", window, "-");
  Summary("/s to first frame on screen", frame, "<= 800 ms");
  Summary("key to launcher gone", gone, "<= 600 ms");
  Summary("--root to renderer started", hostedStarted, "- (no pause)");
  Summary("/s: SIGTERM to nothing left", termGone[0], "<= 1000 ms");
  Summary("--root: SIGTERM to nothing left", termGone[1], "<= 1000 ms");
  Summary("/s: --stop to it returned", stopReturned, "-");
  Summary("/s: --stop to nothing left", stopGone, "<= 1000 ms");
  for (const Early& e : early) {
    char what[64];
    std::snprintf(what, sizeof what, "%s: SIGTERM at %d ms to none left", e.mode, e.atMs);
    Summary(what, e.gone, "<= 100 ms");
    std::printf("%-34s %d of %d runs through the end steps\n", "", e.endSteps, runs);
  }
  std::printf("%-34s %.2f %% of one core over 10 s  (target < 0.5 %%)\n", "launcher CPU during run",
              cpuShare);
  std::printf("%-34s VmRSS %.1f MB, peak %.1f MB  (target < 80 MB)\n", "launcher memory during run",
              rss, hwm);
  return 0;
}
