// Figures of the idle watcher on X11: from the idle time reached to the
// run's first frame, from the input to nothing of the run left, and the
// watcher's CPU share and memory while it waits and while its run shows.
// Prints figures; judges nothing.
//
//   tests/support/envwrap.sh --x -- build/bench/idle_bench [runs [poll]]
// ("poll": MIT-SCREEN-SAVER polled instead of SYNC's alarms)
// (NV_BIN_DIR must point at build/bin; ./dev bench sets it.) It starts a
// session bus of its own, so the watcher serves org.freedesktop.ScreenSaver
// as it would in a session.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/x11/window_find.h"
#include "tests/support/nvtest.h"

namespace {

constexpr int kIdleSeconds = 2;

double Ms(int64_t a, int64_t b) { return double(b - a) / 1e6; }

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

bool AnyAlive(const std::set<pid_t>& pids) {
  for (pid_t p : pids)
    if (access(("/proc/" + std::to_string(p)).c_str(), F_OK) == 0) return true;
  return false;
}

void Summary(const char* what, std::vector<double> v, const char* target) {
  if (v.empty()) return;
  std::sort(v.begin(), v.end());
  std::printf("%-40s median %7.1f ms  min %7.1f  max %7.1f   (target %s)\n", what, v[v.size() / 2],
              v.front(), v.back(), target);
}

// The watcher's CPU share (of one core) and resident memory over seconds.
void Cost(const char* what, pid_t pid, int seconds) {
  const double c0 = nvtest::CpuSeconds(pid);
  const int64_t t0 = nvtest::MonotonicNs();
  nvtest::SleepMs(seconds * 1000);
  const double share = (nvtest::CpuSeconds(pid) - c0) / (Ms(t0, nvtest::MonotonicNs()) / 1000.0) *
                       100.0;
  std::printf(
      "watcher %-32s CPU %.3f %% of one core over %d s, %.1f MB resident (peak %.1f MB)"
      "   (target: no measurable CPU while waiting, under 20 MB)\n",
      what, share, seconds, nvtest::StatusMb(pid, "VmRSS"), nvtest::StatusMb(pid, "VmHWM"));
}

// A session bus of our own for the watcher; its pid, 0 when none started.
pid_t StartBus() {
  const std::string dir = nvtest::FreshFolder("bus");
  const std::string cmd = "dbus-daemon --session --fork --address=unix:path=" + dir +
                          "/bus --print-address=1 --print-pid=1 </dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return 0;
  char address[512] = {}, pid[32] = {};
  const bool ok = std::fgets(address, sizeof address, p) && std::fgets(pid, sizeof pid, p);
  pclose(p);
  if (!ok) return 0;
  address[std::string(address).find_last_not_of("\n") + 1] = 0;
  setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);
  return pid_t(std::atoi(pid));
}

}  // namespace

int main(int argc, char** argv) {
  nvtest::WorldDir();  // its runs write the settings file: only inside a world
  const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  const bool poll = argc > 2 && std::string(argv[2]) == "poll";
  const std::vector<std::string> env{poll ? "NIVORELLE_IDLE_X11=poll" : "NIVORELLE_IDLE_X11"};
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy || nvtest::BinDir().empty()) {
    std::fprintf(stderr, "needs DISPLAY and NV_BIN_DIR\n");
    return 2;
  }
  const pid_t bus = StartBus();
  if (!bus) std::fprintf(stderr, "no session bus: the watcher runs without one\n");

  {
    nvtest::Sh("xdotool mousemove 1 1");
    nvtest::Proc waiting = nvtest::Spawn({nvtest::LauncherProgram(), "--idle", "600"}, env);
    nvtest::SleepMs(2000);  // past its start
    Cost("waiting (--idle 600)", waiting.pid(), 20);
    waiting.Kill(SIGTERM);
    waiting.Wait(5000);
  }

  std::vector<double> frame, gone;
  nvtest::Sh("xdotool mousemove 1 1");
  int64_t inputAt = nvtest::MonotonicNs();
  nvtest::Proc watcher =
      nvtest::Spawn({nvtest::LauncherProgram(), "--idle", std::to_string(kIdleSeconds)}, env);
  for (int r = 0; r < runs; ++r) {
    const int64_t idleAt = inputAt + int64_t(kIdleSeconds) * 1000000000;
    Window w = 0;
    while (!w && Ms(idleAt, nvtest::MonotonicNs()) < 20000) {
      w = nv::x11::FindWindowByTitle(dpy, nv::kRendererWindowTitle);
      if (!w) usleep(2000);
    }
    if (!w) {
      std::fprintf(stderr, "run %d: no renderer window\n", r);
      return 1;
    }
    while (!HasPicture(dpy, w) && Ms(idleAt, nvtest::MonotonicNs()) < 20000) usleep(2000);
    frame.push_back(Ms(idleAt, nvtest::MonotonicNs()));
    if (r == 0) {
      nvtest::SleepMs(1000);
      Cost("during its run", watcher.pid(), 10);
    } else {
      // Not in step with the watcher's polls, where it polls.
      nvtest::SleepMs(500 + (r * 53) % 150);
    }
    const std::set<pid_t> run = nvtest::Descendants(watcher.pid());
    const int64_t k = nvtest::MonotonicNs();
    nvtest::Sh("xdotool mousemove " + std::to_string(10 + r * 7) + " 300");
    inputAt = nvtest::MonotonicNs();
    while (AnyAlive(run) && Ms(k, nvtest::MonotonicNs()) < 10000) usleep(1000);
    gone.push_back(Ms(k, nvtest::MonotonicNs()));
  }
  watcher.Kill(SIGTERM);
  watcher.Wait(10000);
  std::printf("runs: %d, --idle %d, %s, %s\n", runs, kIdleSeconds,
              poll ? "MIT-SCREEN-SAVER polled" : "SYNC alarms",
              bus ? "with a session bus" : "without a session bus");
  Summary("idle time reached to the first frame", frame, "none");
  Summary("pointer motion to nothing of the run left", gone, "500 ms");
  if (bus) kill(bus, SIGTERM);
  XCloseDisplay(dpy);
  return 0;
}
