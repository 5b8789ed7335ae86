// The renderer's own window on a screen of two RandR monitors side by side
// (1600x600 split at x = 800), with and without a window manager: the
// window covers both, and each monitor shows a whole scene of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/contract.h"
#include "tests/support/renderer_support.h"

namespace {

class TwoMonitors : public ::testing::Test {
 protected:
  void SetUp() override {
    nvtest::Sh("xrandr --setmonitor L 800/211x600/158+0+0 screen >/dev/null 2>&1");
    nvtest::Sh("xrandr --setmonitor R 800/211x600/158+800+0 none >/dev/null 2>&1");
    if (nvtest::Sh("xrandr --listmonitors | grep -q '^Monitors: 2'") != 0) {
      GTEST_SKIP() << "xrandr --setmonitor did not give this Xvfb two monitors";
    }
  }

  // The renderer, its window found and grown over the whole screen.
  unsigned long Start(nvtest::Proc& proc, const std::vector<std::string>& args = {}) {
    const std::string dir = nvtest::TmpDir() + "/probe";
    // Frame 60 marks a run well past its first frames and its resize.
    proc = nvtest::SpawnRenderer(args, dir, "60");
    const unsigned long w = nvtest::WaitForWindow(nv::kRendererWindowTitle, 20000);
    if (!w) return 0;
    const nvtest::Rect r = nvtest::WaitForGeometry(w, {0, 0, 1600, 600}, 20000);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.width, 1600);
    EXPECT_EQ(r.height, 600);
    EXPECT_TRUE(nvtest::WaitForFile(dir + "/frame-60.ppm", proc, 60000));
    return w;
  }

  // A picture of the screen once the left monitor shows bills.
  nvtest::Image WaitForLeftLit(nvtest::Proc& proc) {
    nvtest::Image img;
    for (int i = 0; i < 300 && proc.Running(); ++i) {
      img = nvtest::Grab(0);
      if (img.width == 1600 && nvtest::LitPixels(img, 0, 0, 800, 600) > 3000) break;
      nvtest::SleepMs(50);
    }
    return img;
  }

  // The left monitor lit, the right one black in several pictures.
  void ExpectRightBlack(nvtest::Proc& proc) {
    nvtest::Image img = WaitForLeftLit(proc);
    ASSERT_EQ(img.width, 1600);
    EXPECT_GT(nvtest::LitPixels(img, 0, 0, 800, 600), 3000);
    for (int i = 0; i < 5; ++i) {
      SCOPED_TRACE("picture " + std::to_string(i));
      EXPECT_EQ(nvtest::LitPixels(img, 800, 0, 800, 600), 0);
      nvtest::SleepMs(100);
      img = nvtest::Grab(0);
    }
    EXPECT_TRUE(proc.Running());
  }
};

TEST_F(TwoMonitors, CoversBothWithAWholeSceneOnEachAndEndsOnAKey) {
  nvtest::Proc proc;
  const unsigned long w = Start(proc);
  ASSERT_NE(w, 0u);
  const nvtest::Image img = WaitForLeftLit(proc);
  ASSERT_EQ(img.width, 1600);
  const long left = nvtest::LitPixels(img, 0, 0, 800, 600);
  const long right = nvtest::LitPixels(img, 800, 0, 800, 600);
  RecordProperty("lit_left", std::to_string(left));
  RecordProperty("lit_right", std::to_string(right));
  EXPECT_GT(left, 3000);
  EXPECT_GT(right, 3000);
  // The same world drawn twice: the halves match. One scene stretched over
  // both would make them different pictures.
  const long differ = nvtest::HalvesDiffer(img, 800, 600);

  RecordProperty("differing_pixels", std::to_string(differ));
  EXPECT_LT(differ, 800 * 600 / 100);

  nvtest::Sh("xdotool key --window " + std::to_string(w) + " a >/dev/null 2>&1");
  EXPECT_EQ(proc.Wait(20000), 0);
}

TEST_F(TwoMonitors, AllMonitorsZeroLeavesTheOtherMonitorBlack) {
  nvtest::WriteRendererSettings({"Num= 2000", "AllMonitors= 0"});
  nvtest::Proc proc;
  ASSERT_NE(Start(proc), 0u);
  ExpectRightBlack(proc);
}

// The command line's --primary-only over the file's AllMonitors=1.
TEST_F(TwoMonitors, PrimaryOnlyOptionOverTheFileLeavesTheOtherMonitorBlack) {
  nvtest::WriteRendererSettings({"Num= 2000", "AllMonitors= 1"});
  nvtest::Proc proc;
  ASSERT_NE(Start(proc, {"--primary-only"}), 0u);
  ExpectRightBlack(proc);
}

}  // namespace
