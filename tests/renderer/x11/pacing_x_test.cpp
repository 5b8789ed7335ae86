// Frames a second of the real renderer as the frame probe counts them, with
// and without MaxFps, standalone and hosted. Upper bounds only: a slow
// machine makes fewer frames, never more.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <string>

#include "tests/support/renderer_support.h"

namespace {

struct PacingCase {
  const char* name;
  const char* maxFps;  // the settings line, or nullptr for none
  const char* num;
  bool hosted;
  const char* fps;  // the probe's warm-up:seconds
  double atMost;    // 0: no bound, frames must only come
};

class Pacing : public ::testing::TestWithParam<PacingCase> {};

TEST_P(Pacing, FramesStayWithinTheRate) {
  const PacingCase& c = GetParam();
  std::vector<std::string> lines = {std::string("Num= ") + c.num};
  if (c.maxFps) lines.push_back(c.maxFps);
  nvtest::WriteRendererSettings(lines);
  std::vector<std::string> args;
  if (c.hosted) {
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr);
    args = {"--window-id", std::to_string(DefaultRootWindow(dpy))};
    XCloseDisplay(dpy);
  }
  const std::string dir = nvtest::TmpDir() + "/probe";
  nvtest::Proc proc = nvtest::SpawnRenderer(args, dir, "", c.fps);
  ASSERT_TRUE(nvtest::WaitForFile(dir + "/fps", proc, 60000)) << nvtest::ReadFile(dir + "/log");
  long frames = 0;
  double seconds = 0;
  ASSERT_EQ(std::sscanf(nvtest::ReadFile(dir + "/fps").c_str(), "%ld %lf", &frames, &seconds), 2);
  const double fps = frames / seconds;
  RecordProperty("fps", std::to_string(fps));
  EXPECT_GT(frames, 0);
  if (c.atMost > 0) {
    EXPECT_LE(fps, c.atMost);
  }
  EXPECT_TRUE(proc.Running());
}

INSTANTIATE_TEST_SUITE_P(
    Rates, Pacing,
    ::testing::Values(PacingCase{"max10", "MaxFps= 10", "300", false, "5:3", 12.0},
                      PacingCase{"max10_hosted", "MaxFps= 10", "300", true, "5:3", 12.0},
                      // No key, hosted: at most 30, as hosts expect.
                      PacingCase{"hosted_default", nullptr, "-1", true, "10:3", 33.0},
                      PacingCase{"unpaced", "MaxFps= 0", "-1", false, "5:2", 0},
                      // No key: the refresh rate, 60 Hz on Xvfb, once the swaps have
                      // shown that the swap interval does nothing here.
                      PacingCase{"refresh_rate", nullptr, "-1", false, "60:2", 75.0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
