// The hosted renderer on a screen of two RandR monitors side by side
// (1600x600 split at x = 800), in host windows made here: one window over
// both gets a whole scene on each, AllMonitors= 0 leaves the other monitor
// black, a preview inside one monitor keeps the whole scene, and monitors
// removed and added during the run change the views from then on.
#include <gtest/gtest.h>

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <signal.h>

#include <cstdio>
#include <string>

#include "tests/support/renderer_support.h"

namespace {

class HostedTwoMonitors : public ::testing::Test {
 protected:
  void SetUp() override {
    nvtest::Sh("xrandr --setmonitor L 800/211x600/158+0+0 screen >/dev/null 2>&1");
    nvtest::Sh("xrandr --setmonitor R 800/211x600/158+800+0 none >/dev/null 2>&1");
    if (nvtest::Sh("xrandr --listmonitors | grep -q '^Monitors: 2'") != 0) {
      GTEST_SKIP() << "xrandr --setmonitor did not give this Xvfb two monitors";
    }
    dpy_ = XOpenDisplay(nullptr);
    ASSERT_NE(dpy_, nullptr);
    dir_ = nvtest::TmpDir() + "/probe";
  }
  void TearDown() override {
    if (dpy_) XCloseDisplay(dpy_);
  }

  // A host window of a GL visual, mapped at x, y of the root.
  Window MakeHost(int x, int y, int w, int h) {
    int attrs[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_DEPTH_SIZE, 1, None};
    XVisualInfo* vi = glXChooseVisual(dpy_, DefaultScreen(dpy_), attrs);
    if (!vi) return None;
    XSetWindowAttributes sa{};
    sa.colormap = XCreateColormap(dpy_, DefaultRootWindow(dpy_), vi->visual, AllocNone);
    sa.border_pixel = 0;
    sa.background_pixel = 0;
    const Window win = XCreateWindow(dpy_, DefaultRootWindow(dpy_), x, y, unsigned(w), unsigned(h),
                                     0, vi->depth, InputOutput, vi->visual,
                                     CWColormap | CWBorderPixel | CWBackPixel, &sa);
    XFree(vi);
    XMapWindow(dpy_, win);
    XSync(dpy_, False);
    nvtest::WaitViewable(win, 5000);
    return win;
  }

  nvtest::Proc StartOn(Window host, const std::string& grab) {
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", host);
    return nvtest::SpawnRenderer({"--window-id", id}, dir_, grab);
  }

  // The frame the probe read back, once it is there.
  nvtest::Image Frame(long n, nvtest::Proc& proc) {
    const std::string path = dir_ + "/frame-" + std::to_string(n) + ".ppm";
    if (!nvtest::WaitForFile(path, proc, 60000)) return {};
    return nvtest::ReadPpm(path);
  }

  Display* dpy_ = nullptr;
  std::string dir_;
};

TEST_F(HostedTwoMonitors, OneWindowOverBothShowsAWholeSceneOnEach) {
  nvtest::WriteRendererSettings({"Num= 2000"});
  const Window host = MakeHost(0, 0, 1600, 600);
  ASSERT_NE(host, None);
  nvtest::Proc proc = StartOn(host, "60");
  const nvtest::Image img = Frame(60, proc);
  ASSERT_EQ(img.width, 1600) << nvtest::ReadFile(dir_ + "/log");
  const long left = nvtest::LitPixels(img, 0, 0, 800, 600);
  const long right = nvtest::LitPixels(img, 800, 0, 800, 600);
  RecordProperty("lit_left", std::to_string(left));
  RecordProperty("lit_right", std::to_string(right));
  EXPECT_GT(left, 3000);
  EXPECT_GT(right, 3000);
  // The same world twice; one scene stretched over both would differ.
  const long differ = nvtest::HalvesDiffer(img, 800, 600);
  RecordProperty("differing_pixels", std::to_string(differ));
  EXPECT_LT(differ, 800 * 600 / 100);
  proc.Kill(SIGTERM);
  EXPECT_EQ(proc.Wait(20000), 0);
}

// AllMonitors= 0: where the host's window shows the primary monitor (L),
// and where it shows something else.
TEST_F(HostedTwoMonitors, AllMonitorsZeroDrawsOnThePrimaryOnly) {
  nvtest::WriteRendererSettings({"Num= 2000", "AllMonitors= 0"});
  struct {
    const char* what;
    nvtest::Rect window;
    nvtest::Rect lit, dark;  // in the window; an empty rectangle: none
  } cases[] = {
      {"over both", {0, 0, 1600, 600}, {0, 0, 800, 600}, {800, 0, 800, 600}},
      {"the primary monitor", {0, 0, 800, 600}, {0, 0, 800, 600}, {}},
      {"the other monitor", {800, 0, 800, 600}, {}, {0, 0, 800, 600}},
      // A settings tool's preview inside the other monitor: the whole scene.
      {"a preview on the other monitor", {900, 100, 320, 240}, {0, 0, 320, 240}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Window host = MakeHost(c.window.x, c.window.y, c.window.width, c.window.height);
    ASSERT_NE(host, None);
    nvtest::Proc proc = StartOn(host, "60");
    const nvtest::Image img = Frame(60, proc);
    ASSERT_EQ(img.width, c.window.width) << nvtest::ReadFile(dir_ + "/log");
    if (c.lit.width) {
      EXPECT_GT(nvtest::LitPixels(img, c.lit.x, c.lit.y, c.lit.width, c.lit.height),
                c.lit.width * c.lit.height / 200);
    }
    if (c.dark.width) {
      EXPECT_EQ(nvtest::LitPixels(img, c.dark.x, c.dark.y, c.dark.width, c.dark.height), 0);
    }
    proc.Kill(SIGTERM);
    EXPECT_EQ(proc.Wait(20000), 0);
    XDestroyWindow(dpy_, host);
    XSync(dpy_, False);
  }
}

TEST_F(HostedTwoMonitors, FollowsTheWindowToTheOtherMonitor) {
  nvtest::WriteRendererSettings({"Num= 2000", "AllMonitors= 0"});
  const Window host = MakeHost(0, 0, 800, 600);
  ASSERT_NE(host, None);
  nvtest::Proc proc = StartOn(host, "40,100");
  const nvtest::Image before = Frame(40, proc);
  ASSERT_EQ(before.width, 800) << nvtest::ReadFile(dir_ + "/log");
  EXPECT_GT(nvtest::LitPixels(before), 3000);
  XMoveWindow(dpy_, host, 800, 0);
  XSync(dpy_, False);
  const nvtest::Image after = Frame(100, proc);
  ASSERT_EQ(after.width, 800);
  EXPECT_EQ(nvtest::LitPixels(after), 0);
  proc.Kill(SIGTERM);
  EXPECT_EQ(proc.Wait(20000), 0);
}


// AllMonitors= 0 over both: the right half is dark while R is a monitor of
// its own, lit once R is gone (one monitor: the scene over the whole
// window), dark again when R comes back.
TEST_F(HostedTwoMonitors, FollowsMonitorsRemovedAndAddedDuringTheRun) {
  nvtest::WriteRendererSettings({"Num= 2000", "AllMonitors= 0"});
  const Window host = MakeHost(0, 0, 1600, 600);
  ASSERT_NE(host, None);
  // Frames far apart: each change is long in place by the next grab.
  nvtest::Proc proc = StartOn(host, "40,250,460");
  const nvtest::Image two = Frame(40, proc);
  ASSERT_EQ(two.width, 1600) << nvtest::ReadFile(dir_ + "/log");
  EXPECT_GT(nvtest::LitPixels(two, 0, 0, 800, 600), 3000);
  EXPECT_EQ(nvtest::LitPixels(two, 800, 0, 800, 600), 0);

  ASSERT_EQ(nvtest::Sh("xrandr --delmonitor R"), 0);
  ASSERT_EQ(nvtest::Sh("xrandr --listmonitors | grep -q '^Monitors: 1'"), 0);
  const nvtest::Image one = Frame(250, proc);
  ASSERT_EQ(one.width, 1600);
  EXPECT_GT(nvtest::LitPixels(one, 800, 0, 800, 600), 3000);

  ASSERT_EQ(nvtest::Sh("xrandr --setmonitor R 800/211x600/158+800+0 none"), 0);
  const nvtest::Image again = Frame(460, proc);
  ASSERT_EQ(again.width, 1600);
  EXPECT_GT(nvtest::LitPixels(again, 0, 0, 800, 600), 3000);
  EXPECT_EQ(nvtest::LitPixels(again, 800, 0, 800, 600), 0);
  proc.Kill(SIGTERM);
  EXPECT_EQ(proc.Wait(20000), 0);
}

// A host window over one monitor that grows over both: a whole scene on
// each from then on, not one stretched over the two.
TEST_F(HostedTwoMonitors, FollowsTheWindowGrowingOverBothMonitors) {
  nvtest::WriteRendererSettings({"Num= 2000"});
  const Window host = MakeHost(0, 0, 800, 600);
  ASSERT_NE(host, None);
  nvtest::Proc proc = StartOn(host, "40,250");
  const nvtest::Image before = Frame(40, proc);
  ASSERT_EQ(before.width, 800) << nvtest::ReadFile(dir_ + "/log");
  XResizeWindow(dpy_, host, 1600, 600);
  XSync(dpy_, False);
  const nvtest::Image after = Frame(250, proc);
  ASSERT_EQ(after.width, 1600);
  EXPECT_GT(nvtest::LitPixels(after, 0, 0, 800, 600), 3000);
  EXPECT_GT(nvtest::LitPixels(after, 800, 0, 800, 600), 3000);
  EXPECT_LT(nvtest::HalvesDiffer(after, 800, 600), 800 * 600 / 100);
  proc.Kill(SIGTERM);
  EXPECT_EQ(proc.Wait(20000), 0);
}

}  // namespace
