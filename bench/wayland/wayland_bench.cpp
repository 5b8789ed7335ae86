// The renderer on Wayland beside X11, in one run: start to the first frame
// on each output (swapped, and shown in a shot of the output), and CPU and
// frame rate at the paced rate on one and on two outputs, beside the same
// scene on X11 at the same size. Runs itself inside a world with a private
// Xvfb (1024x768) and a headless sway (outputs 1024x768 and 800x600, a bar)
// through envwrap.sh.
//   wayland_renderer_bench [SECONDS per measurement, default 5]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/handover.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/nvtest.h"
#include "tests/support/test_world.h"
#include "tests/support/wayland/sway_support.h"

namespace {

struct Row {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> env;
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Frames a second (on the first surface) and CPU in % of one core, after
// a warm-up, over seconds.
void Paced(const Row& r, double seconds) {
  const std::string dir = nvtest::FreshFolder("probe");
  std::vector<std::string> env = r.env;
  env.push_back(std::string("LD_PRELOAD=") + NV_FRAME_PROBE);
  env.push_back("NV_PROBE_DIR=" + dir);
  env.push_back("NV_PROBE_FPS=30:" + std::to_string(seconds));
  std::vector<std::string> argv = {nvtest::RendererProgram()};
  argv.insert(argv.end(), r.args.begin(), r.args.end());
  nvtest::Proc proc = nvtest::Spawn(argv, env);
  if (!nvtest::WaitForFile(dir + "/first-frame", proc, 60000)) {
    std::printf("%-34s did not start\n", r.name);
    return;
  }
  nvtest::SleepMs(1000);
  const double cpu0 = nvtest::CpuSeconds(proc.pid());
  const int64_t t0 = nvtest::MonotonicNs();
  nvtest::SleepMs(int(seconds * 1000));
  const double cpu = (nvtest::CpuSeconds(proc.pid()) - cpu0) /
                     (double(nvtest::MonotonicNs() - t0) / 1e9) * 100.0;
  double fps = 0;
  if (nvtest::WaitForFile(dir + "/fps", proc, 60000)) {
    long frames = 0;
    double elapsed = 0;
    std::sscanf(nvtest::ReadFile(dir + "/fps").c_str(), "%ld %lf", &frames, &elapsed);
    fps = elapsed > 0 ? frames / elapsed : 0;
  }
  std::printf("%-34s %8.1f %12.1f %14.1f\n", r.name, fps, cpu, fps > 0 ? cpu * 10.0 / fps : 0);
  std::fflush(stdout);
  proc.Kill(15);
  proc.Wait(5000);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("NV_BIN_DIR", NV_BIN_DIR_PATH, 0);
  nvtest::EnterWorld(argc, argv, NV_ENVWRAP,
                     {"--x", "--sway", "--outputs", "1024x768,800x600", "--timeout", "1200"});
  nvtest::WorldDir();
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
  nv::CreateHandoverFolder();
  nvtest::WriteFile(nv::HandoverPath(nv::kSettingsFileName), "[Section]\r\nNum= 2000\r\n");
  nvtest::WriteFile(nv::HandoverPath(nv::kFrontTextureName),
                    nvtest::SolidBmp(256, 256, 200, 90, 90));
  nvtest::WriteFile(nv::HandoverPath(nv::kBackTextureName), nvtest::SolidBmp(256, 256, 90, 90, 200));
  const char* threads = std::getenv("LP_NUM_THREADS");
  std::printf(
      "headless sway 1.7 (pixman; HEADLESS-1 1024x768, HEADLESS-2 800x600) beside Xvfb "
      "1024x768x24; Mesa llvmpipe, LP_NUM_THREADS=%s, 2000 bills, 4x multisampling\n",
      threads ? threads : "(default)");

  // Start: spawn to the first swap on each surface, and to the first shot
  // of each output that shows the scene.
  std::vector<double> swap1, swap2, shown1, shown2;
  for (int i = 0; i < 5; ++i) {
    const std::string dir = nvtest::FreshFolder("probe");
    const int64_t t0 = nvtest::MonotonicNs();
    nvtest::Proc proc = nvtest::Spawn({nvtest::RendererProgram(), "--wayland"},
                                      {"DISPLAY", std::string("LD_PRELOAD=") + NV_FRAME_PROBE,
                                       "NV_PROBE_DIR=" + dir});
    bool seen1 = false, seen2 = false;
    const int64_t end = t0 + 30'000'000'000;
    while ((!seen1 || !seen2) && nvtest::MonotonicNs() < end) {
      if (!seen1 && nvtest::sway::LookAt(nvtest::sway::Shot("HEADLESS-1")).scene()) {
        seen1 = true;
        shown1.push_back(double(nvtest::MonotonicNs() - t0) / 1e6);
      }
      if (!seen2 && nvtest::sway::LookAt(nvtest::sway::Shot("HEADLESS-2")).scene()) {
        seen2 = true;
        shown2.push_back(double(nvtest::MonotonicNs() - t0) / 1e6);
      }
    }
    for (int k = 0; k < 2; ++k) {
      const std::string f = dir + "/first-frame-" + std::to_string(k);
      if (nvtest::Exists(f)) {
        (k ? swap2 : swap1).push_back(double(std::atoll(nvtest::ReadFile(f).c_str()) - t0) / 1e6);
      }
    }
    proc.Kill(15);
    proc.Wait(5000);
    // The next run's shots must not see this one's last frame.
    nvtest::sway::WaitForNoScene("HEADLESS-1", 10000);
    nvtest::sway::WaitForNoScene("HEADLESS-2", 10000);
  }
  std::printf(
      "start to first frame (median of %zu): swapped %.0f ms on HEADLESS-1, %.0f ms on "
      "HEADLESS-2; shown (grim, polled) %.0f ms / %.0f ms\n",
      swap1.size(), Median(swap1), Median(swap2), Median(shown1), Median(shown2));

  // A key held 1 s to end the run: the press to the picture gone (from
  // the protocol log: the key event to the transparent buffer's commit),
  // the release to the renderer's end (wtype ends at the release).
  std::vector<double> gone, ended;
  for (int i = 0; i < 3; ++i) {
    const std::string log = nvtest::TmpDir() + "/hold.log";
    nvtest::Proc proc = nvtest::Spawn({nvtest::RendererProgram(), "--wayland"},
                                      {"DISPLAY", "WAYLAND_DEBUG=1"}, log);
    if (!nvtest::sway::WaitForScene("HEADLESS-1", 30000)) break;
    nvtest::Proc hold = nvtest::Spawn({"wtype", "-s", "300", "-P", "a", "-s", "1000", "-p", "a"});
    while (hold.Running()) nvtest::SleepMs(2);
    const int64_t released = nvtest::MonotonicNs();
    while (proc.Running()) nvtest::SleepMs(2);
    ended.push_back(double(nvtest::MonotonicNs() - released) / 1e6);
    // "[ 1234.567] wl_keyboard@N.key(serial, time, key, 1)", later
    // "[ 1234.890]  -> wl_surface@M.commit()" after the 1x1 buffer.
    const std::string text = nvtest::ReadFile(log);
    const size_t press = text.find(", 1)\n", text.find("wl_keyboard@"));
    const size_t buffer = text.find(", 1, 1, 4, 0)", press);  // 1x1 ARGB8888
    const size_t commit = text.find(".commit()", buffer);
    if (press != std::string::npos && commit != std::string::npos) {
      const auto stamp = [&](size_t at) {
        const size_t open = text.rfind('[', at);
        return std::atof(text.c_str() + open + 1);
      };
      gone.push_back(stamp(commit) - stamp(press));
    }
  }
  std::printf(
      "a key held 1 s (median of %zu): press to picture gone (committed) %.1f ms; "
      "release to the renderer's end %.0f ms\n",
      gone.size(), Median(gone), Median(ended));

  std::printf("%-34s %8s %12s %14s\n", "paced (no MaxFps)", "fps", "CPU % core",
              "CPU ms/frame");
  const Row rows[] = {
      {"Wayland, two outputs", {"--wayland"}, {"DISPLAY"}},
      {"Wayland, HEADLESS-1 only", {"--wayland", "--primary-only"}, {"DISPLAY"}},
      {"X11 (Xvfb 1024x768)", {"--x11"}, {}},
  };
  for (const Row& r : rows) Paced(r, seconds);
  // The price of sharpness: the same logical size at scale 2, four times
  // the pixels.
  nvtest::Sh("swaymsg output HEADLESS-1 mode 2048x1536 scale 2 >/dev/null");
  Paced({"Wayland, HEADLESS-1 at scale 2", {"--wayland", "--primary-only"}, {"DISPLAY"}}, seconds);
  return 0;
}
