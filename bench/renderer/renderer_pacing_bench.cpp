// Renderer CPU, frame rate and peak memory at 2000 bills, paced (no MaxFps:
// the refresh rate standalone, 30 hosted) and unpaced (MaxFps=0),
// standalone and hosted, beside the host's own GL gears hack in the same
// window; and the hosted renderer's start to its first frame. Runs itself
// inside a private Xvfb (1024x768x24, llvmpipe) through envwrap.sh.
//   renderer_pacing_bench [SECONDS per measurement, default 5]
#include <X11/Xlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/handover.h"
#include "tests/support/test_world.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/nvtest.h"

namespace {

struct Figure {
  double cpu = 0;
  long peakKb = 0;  // VmHWM at the end
};

long PeakKb(pid_t pid) {
  const std::string status = nvtest::ReadFile("/proc/" + std::to_string(pid) + "/status");
  const size_t at = status.find("VmHWM:");
  return at == std::string::npos ? 0 : std::atol(status.c_str() + at + 6);
}

// After a warm-up second: CPU in % of one core.
Figure Measure(const std::vector<std::string>& argv, double seconds) {
  const std::string dir = nvtest::FreshFolder("probe");
  nvtest::Proc proc = nvtest::Spawn(argv, {std::string("LD_PRELOAD=") + NV_FRAME_PROBE,
                                           "NV_PROBE_DIR=" + dir});
  Figure f;
  if (!nvtest::WaitForFile(dir + "/first-frame", proc, 60000)) return f;
  nvtest::SleepMs(1000);
  const double cpu0 = nvtest::CpuSeconds(proc.pid());
  const int64_t t0 = nvtest::MonotonicNs();
  nvtest::SleepMs(int(seconds * 1000));
  const double cpu1 = nvtest::CpuSeconds(proc.pid());
  const int64_t t1 = nvtest::MonotonicNs();
  f.cpu = (cpu1 - cpu0) / (double(t1 - t0) / 1e9) * 100.0;
  f.peakKb = PeakKb(proc.pid());
  proc.Kill(9);
  return f;
}

void WriteSettings(const std::string& extra) {
  nvtest::WriteFile(nv::HandoverPath(nv::kSettingsFileName), "[Section]\r\nNum= 2000\r\n" + extra);
}

// A plain top-level window of the default visual, as a host would give.
unsigned long MakeHost(Display* dpy) {
  const Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1024, 768, 0, 0, 0);
  XMapWindow(dpy, w);
  XSync(dpy, False);
  return w;
}

}  // namespace

int main(int argc, char** argv) {
  nvtest::EnterWorld(argc, argv, NV_ENVWRAP, {"--x", "--timeout", "1200"});
  nvtest::WorldDir();  // writes the hand-over files: only inside a world
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
  const std::string renderer = std::string(NV_BIN_DIR_PATH) + "/Nivorelle.dll";
  nv::CreateHandoverFolder();
  nvtest::WriteFile(nv::HandoverPath(nv::kFrontTextureName),
                    nvtest::SolidBmp(256, 256, 200, 90, 90));
  nvtest::WriteFile(nv::HandoverPath(nv::kBackTextureName), nvtest::SolidBmp(256, 256, 90, 90, 200));
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return 1;
  char hex[32];
  std::snprintf(hex, sizeof hex, "0x%lx", MakeHost(dpy));
  const std::string host = hex;  // as hosts pass it, and as their hacks read it

  const char* threads = std::getenv("LP_NUM_THREADS");
  std::printf(
      "Xvfb 1024x768x24 (refresh unknown: 60 Hz), Mesa llvmpipe, LP_NUM_THREADS=%s, "
      "2000 bills, %.1f s per figure\n",
      threads ? threads : "(default)", seconds);
  std::printf("%-10s %-22s %10s %12s %10s\n", "window", "pacing", "fps", "CPU % core", "peak MB");
  struct {
    const char* window;
    const char* pacing;
    const char* key;
    bool hosted;
  } rows[] = {{"own", "paced (no MaxFps)", "", false},
              {"own", "unpaced (MaxFps=0)", "MaxFps= 0\r\n", false},
              {"own", "MaxFps=30", "MaxFps= 30\r\n", false},
              {"hosted", "default (no MaxFps)", "", true},
              {"hosted", "MaxFps=60", "MaxFps= 60\r\n", true},
              {"hosted", "unpaced (MaxFps=0)", "MaxFps= 0\r\n", true}};
  for (const auto& r : rows) {
    WriteSettings(r.key);
    std::vector<std::string> cmd = {renderer};
    if (r.hosted) cmd = {renderer, "--window-id", host};
    const double fps = nvtest::ProbedFps(cmd, NV_FRAME_PROBE, 60, seconds);
    const Figure f = Measure(cmd, seconds);
    std::printf("%-10s %-22s %10.1f %12.1f %10.1f\n", r.window, r.pacing, fps, f.cpu,
                f.peakKb / 1024.0);
    std::fflush(stdout);
  }
  // The host's own GL hack in the same window, at its default frame delay;
  // the probe does not see its swaps, so CPU and memory only.
  const char* gears = "/usr/libexec/xscreensaver/gears";
  if (access(gears, X_OK) == 0) {
    nvtest::Proc proc = nvtest::Spawn({gears, "-window-id", host}, {});
    nvtest::SleepMs(2000);
    const double cpu0 = nvtest::CpuSeconds(proc.pid());
    const int64_t t0 = nvtest::MonotonicNs();
    nvtest::SleepMs(int(seconds * 1000));
    const double cpu = (nvtest::CpuSeconds(proc.pid()) - cpu0) /
                       (double(nvtest::MonotonicNs() - t0) / 1e9) * 100.0;
    std::printf("%-10s %-22s %10s %12.1f %10.1f\n", "hosted", "gears (host's hack)", "-", cpu,
                PeakKb(proc.pid()) / 1024.0);
    std::fflush(stdout);
    proc.Kill(9);
    proc.Wait(5000);
  }

  // Hosted start: from just before the process starts to its first swap.
  WriteSettings("");
  std::vector<double> ms;
  for (int i = 0; i < 7; ++i) {
    const std::string dir = nvtest::FreshFolder("probe");
    const int64_t t0 = nvtest::MonotonicNs();
    nvtest::Proc proc = nvtest::Spawn({renderer, "--window-id", host},
                                      {std::string("LD_PRELOAD=") + NV_FRAME_PROBE,
                                       "NV_PROBE_DIR=" + dir});
    if (!nvtest::WaitForFile(dir + "/first-frame", proc, 60000)) continue;
    const int64_t t1 = std::atoll(nvtest::ReadFile(dir + "/first-frame").c_str());
    ms.push_back(double(t1 - t0) / 1e6);
    proc.Kill(15);
    proc.Wait(5000);
  }
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) {
    std::printf(
        "hosted process start to first frame (2000 bills, %zu runs): median %.1f ms, "
        "min %.1f, max %.1f\n",
        ms.size(), ms[ms.size() / 2], ms.front(), ms.back());
  }
  XCloseDisplay(dpy);
  return 0;
}
