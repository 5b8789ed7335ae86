// Frames per second of the real renderer against a bare GLUT loop doing the
// same GL work, and the time from process start to the first frame. Runs
// itself inside a private Xvfb (1024x768x24, llvmpipe) through envwrap.sh.
//   renderer_fps [SECONDS per measurement, default 5]
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/handover.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/nvtest.h"

namespace {

std::vector<std::string> ProbeEnv(const std::string& dir, const std::string& fps) {
  std::vector<std::string> env = {std::string("LD_PRELOAD=") + NV_FRAME_PROBE,
                                  "NV_PROBE_DIR=" + dir};
  if (!fps.empty()) env.push_back("NV_PROBE_FPS=" + fps);
  return env;
}

// Unpaced, like the bare loop: the figure is the GL work, not the pacing.
void WriteNum(const std::string& num) {
  nvtest::WriteFile(nv::HandoverPath(nv::kSettingsFileName),
                    "[Section]\r\nNum= " + num + "\r\nMaxFps= 0\r\n");
}

}  // namespace

int main(int argc, char** argv) {
  nvtest::EnterWorld(argc, argv, NV_ENVWRAP, {"--x", "--timeout", "1200"});
  nvtest::WorldDir();  // writes the hand-over files: only inside a world
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
  const std::string renderer = std::string(NV_BIN_DIR_PATH) + "/" + nv::kRendererFileName;
  nv::CreateHandoverFolder();
  nvtest::WriteFile(nv::HandoverPath(nv::kFrontTextureName),
                    nvtest::SolidBmp(256, 256, 200, 90, 90));
  nvtest::WriteFile(nv::HandoverPath(nv::kBackTextureName), nvtest::SolidBmp(256, 256, 90, 90, 200));

  const char* threads = std::getenv("LP_NUM_THREADS");
  std::printf("Xvfb 1024x768x24, Mesa llvmpipe, LP_NUM_THREADS=%s, %.1f s per figure\n",
              threads ? threads : "(default)", seconds);
  std::printf("%8s %14s %14s %8s\n", "bills", "renderer fps", "bare fps", "ratio");
  for (int bills : {0, 2000, 5000}) {
    // A negative Num is the way to an empty scene (0 means the default 2000).
    WriteNum(bills == 0 ? "-1" : std::to_string(bills));
    // Taken in turns, best of two each, so that a busy moment of the
    // machine does not fall on one side only.
    double r = 0, b = 0;
    for (int round = 0; round < 2; ++round) {
      r = std::max(r, nvtest::ProbedFps({renderer}, NV_FRAME_PROBE, 30, seconds));
      b = std::max(b, nvtest::ProbedFps({NV_BARE_LOOP, std::to_string(bills)}, NV_FRAME_PROBE, 30,
                                        seconds));
    }
    std::printf("%8d %14.1f %14.1f %8.3f\n", bills, r, b, b > 0 ? r / b : 0.0);
    std::fflush(stdout);
  }

  // Start-up: from just before the process is started to the end of the
  // first swap, with the default 2000 bills and both pictures present.
  std::remove(nv::HandoverPath(nv::kSettingsFileName).c_str());
  std::vector<double> ms;
  for (int i = 0; i < 7; ++i) {
    const std::string dir = nvtest::FreshFolder("probe");
    const int64_t t0 = nvtest::MonotonicNs();
    nvtest::Proc proc = nvtest::Spawn({renderer}, ProbeEnv(dir, ""));
    if (!nvtest::WaitForFile(dir + "/first-frame", proc, 60000)) continue;
    const int64_t t1 = std::atoll(nvtest::ReadFile(dir + "/first-frame").c_str());
    ms.push_back(double(t1 - t0) / 1e6);
    proc.Kill(9);
  }
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) {
    std::printf(
        "process start to first frame (2000 bills, %zu runs): median %.1f ms, min %.1f, max %.1f\n",
        ms.size(), ms[ms.size() / 2], ms.front(), ms.back());
  }
  return 0;
}
