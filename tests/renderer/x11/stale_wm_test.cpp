// The renderer after a window manager crashed: the root still names the
// manager's check window, which is gone. The run is one without a manager:
// the window covers the screen, bills are drawn, and a key ends it with 0.
#include <gtest/gtest.h>

#include <string>

#include "platform/contract.h"
#include "tests/support/renderer_support.h"

namespace {

struct StaleCase {
  const char* name;
  nvtest::StaleWm how;
  bool twoMonitors;  // side by side, split at x = 800
};

class StaleWmCheck : public ::testing::TestWithParam<StaleCase> {};

// A picture of the screen once each of the given parts shows bills.
nvtest::Image WaitForBills(nvtest::Proc& proc, int parts) {
  nvtest::Image img;
  for (int i = 0; i < 300 && proc.Running(); ++i) {
    img = nvtest::Grab(0);
    bool lit = img.width == 1600;
    for (int p = 0; p < parts && lit; ++p) {
      lit = nvtest::LitPixels(img, p * 1600 / parts, 0, 1600 / parts, 600) > 3000;
    }
    if (lit) break;
    nvtest::SleepMs(50);
  }
  return img;
}

TEST_P(StaleWmCheck, CoversTheScreenDrawsBillsAndEndsOnAKey) {
  const StaleCase& c = GetParam();
  if (c.twoMonitors) {
    nvtest::Sh("xrandr --setmonitor L 800/211x600/158+0+0 screen >/dev/null 2>&1");
    nvtest::Sh("xrandr --setmonitor R 800/211x600/158+800+0 none >/dev/null 2>&1");
    if (nvtest::Sh("xrandr --listmonitors | grep -q '^Monitors: 2'") != 0) {
      GTEST_SKIP() << "xrandr --setmonitor did not give this Xvfb two monitors";
    }
  }
  ASSERT_TRUE(nvtest::LeaveStaleWmCheck(c.how));

  const std::string log = nvtest::TmpDir() + "/renderer.log";
  nvtest::Proc proc = nvtest::Spawn({nvtest::RendererProgram()}, {}, log);
  const unsigned long w = nvtest::WaitForWindow(nv::kRendererWindowTitle, 20000);
  ASSERT_NE(w, 0u) << nvtest::ReadFile(log);
  const nvtest::Rect r = nvtest::WaitForGeometry(w, {0, 0, 1600, 600}, 20000);
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.y, 0);
  EXPECT_EQ(r.width, 1600);
  EXPECT_EQ(r.height, 600);

  const int parts = c.twoMonitors ? 2 : 1;
  const nvtest::Image img = WaitForBills(proc, parts);
  ASSERT_EQ(img.width, 1600);
  for (int p = 0; p < parts; ++p) {
    SCOPED_TRACE("monitor " + std::to_string(p));
    EXPECT_GT(nvtest::LitPixels(img, p * 1600 / parts, 0, 1600 / parts, 600), 3000);
  }

  nvtest::Sh("xdotool key --window " + std::to_string(w) + " a >/dev/null 2>&1");
  EXPECT_EQ(proc.Wait(20000), 0);
  // Nothing said: no X error, no complaint of GLUT's.
  EXPECT_EQ(nvtest::ReadFile(log), "");
}

INSTANTIATE_TEST_SUITE_P(
    Worlds, StaleWmCheck,
    ::testing::Values(
        StaleCase{"destroyed_window", nvtest::StaleWm::DestroyedWindow, false},
        StaleCase{"crashed_openbox", nvtest::StaleWm::CrashedManager, false},
        StaleCase{"destroyed_window_two_monitors", nvtest::StaleWm::DestroyedWindow, true},
        StaleCase{"crashed_openbox_two_monitors", nvtest::StaleWm::CrashedManager, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
