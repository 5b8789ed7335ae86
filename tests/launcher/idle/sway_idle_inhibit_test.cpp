// The idle watcher under a headless sway with its Xwayland and a session
// bus: nobody else serves org.freedesktop.ScreenSaver there, so the
// watcher does, and a player that inhibits through it, through Xwayland
// (mpv resetting the X idle time) or with xdg-screensaver keeps the saver
// away; once it stops, the run comes.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/prctl.h>

#include <string>
#include <vector>

#include "tests/support/nvtest.h"
#include "tests/support/wayland/sway_support.h"

namespace {

using nvtest::Proc;

constexpr int kIdleSeconds = 2;
constexpr int kLongMs = 40000;

std::string Log() { return nvtest::TmpDir() + "/watcher.log"; }

std::string XwaylandDisplay() {
  std::string d = nvtest::ReadFile(std::string(std::getenv("NV_SWAY_RUNTIME")) + "/display");
  while (!d.empty() && (d.back() == '\n' || d.back() == ' ')) d.pop_back();
  return d;
}

bool WaitForText(const std::string& path, const std::string& text, int timeoutMs) {
  for (int i = 0; i < timeoutMs / 20; ++i) {
    if (nvtest::ReadFile(path).find(text) != std::string::npos) return true;
    nvtest::SleepMs(20);
  }
  return false;
}

class SwayIdleInhibit : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    ASSERT_FALSE(XwaylandDisplay().empty());
  }
  void TearDown() override { prctl(PR_SET_CHILD_SUBREAPER, 0); }

  Proc StartWatcher() {
    Proc watcher = nvtest::Spawn({nvtest::LauncherProgram(), "--idle", std::to_string(kIdleSeconds)},
                                 {"DISPLAY=" + XwaylandDisplay()}, Log());
    EXPECT_TRUE(WaitForText(Log(), "watching", kLongMs)) << nvtest::ReadFile(Log());
    return watcher;
  }

  // No run over this long: the watcher has started nothing below it.
  static bool NoRunFor(Proc& watcher, int ms) {
    for (int i = 0; i < ms / 50; ++i) {
      if (!nvtest::Descendants(watcher.pid()).empty()) return false;
      nvtest::SleepMs(50);
    }
    return true;
  }

  static bool Shown() { return nvtest::sway::WaitForScene("HEADLESS-1", kLongMs); }
};

enum class Release { UnInhibit, HolderLeavesTheBus };
class SwayBusInhibit : public SwayIdleInhibit, public ::testing::WithParamInterface<Release> {};

TEST_P(SwayBusInhibit, AnInhibitionOverTheBusKeepsRunsAwayAndItsEndLetsTheRunCome) {
  Proc watcher = StartWatcher();
  EXPECT_EQ(nvtest::ReadFile(Log()).find("not served"), std::string::npos)
      << nvtest::ReadFile(Log());
  const std::string cookie = nvtest::TmpDir() + "/cookie";
  Proc holder = nvtest::Spawn({"python3", nvtest::SourceDir() + "/tests/launcher/idle/inhibit_holder.py",
                               cookie},
                              {}, nvtest::TmpDir() + "/holder.log");
  ASSERT_TRUE(nvtest::WaitForFile(cookie, holder, kLongMs))
      << nvtest::ReadFile(nvtest::TmpDir() + "/holder.log");
  // A run that came before the holder ends at the next input.
  nvtest::Sh("swaymsg seat seat0 cursor move 20 20 >/dev/null");
  ASSERT_TRUE(nvtest::sway::WaitForNoScene("HEADLESS-1", kLongMs));
  EXPECT_TRUE(NoRunFor(watcher, 3 * kIdleSeconds * 1000)) << nvtest::ReadFile(Log());
  EXPECT_NE(nvtest::ReadFile(Log()).find(
                "held back by org.freedesktop.ScreenSaver: inhibit_holder, a film"),
            std::string::npos)
      << nvtest::ReadFile(Log());
  holder.Kill(GetParam() == Release::UnInhibit ? SIGUSR1 : SIGKILL);
  EXPECT_TRUE(Shown()) << nvtest::ReadFile(Log());
  watcher.Kill(SIGTERM);
  EXPECT_EQ(watcher.Wait(10000), 0);
}

INSTANTIATE_TEST_SUITE_P(Ends, SwayBusInhibit,
                         testing::Values(Release::UnInhibit, Release::HolderLeavesTheBus),
                         [](const testing::TestParamInfo<Release>& i) {
                           return i.param == Release::UnInhibit ? "UnInhibit" : "HolderLeavesTheBus";
                         });

// mpv through Xwayland resets the X server's idle time every 10 s, which
// sway never hears of: the watcher asks Xwayland.
TEST_F(SwayIdleInhibit, MpvThroughXwaylandKeepsTheSaverAway) {
  Proc mpv = nvtest::Spawn({"mpv", "--vo=x11", "--ao=null", "--no-config", "--loop",
                            "--really-quiet", "av://lavfi:testsrc"},
                           {"DISPLAY=" + XwaylandDisplay(), "WAYLAND_DISPLAY"},
                           nvtest::TmpDir() + "/mpv.log");
  Proc watcher = StartWatcher();
  // Over a whole period of mpv's resets.
  EXPECT_TRUE(NoRunFor(watcher, 14000))
      << nvtest::ReadFile(Log()) << nvtest::ReadFile(nvtest::TmpDir() + "/mpv.log");
  EXPECT_TRUE(mpv.Running()) << nvtest::ReadFile(nvtest::TmpDir() + "/mpv.log");
  EXPECT_NE(nvtest::ReadFile(Log()).find("held back by Xwayland"), std::string::npos)
      << nvtest::ReadFile(Log());
  const int64_t t0 = nvtest::MonotonicNs();
  mpv.Kill(SIGTERM);
  mpv.Wait(10000);
  EXPECT_TRUE(Shown()) << nvtest::ReadFile(Log());
  std::printf("mpv's end to the saver: %.1f s\n", double(nvtest::MonotonicNs() - t0) / 1e9);
  watcher.Kill(SIGTERM);
  EXPECT_EQ(watcher.Wait(10000), 0);
}

// xdg-screensaver suspend on an Xwayland window: outside a desktop of its
// own it would turn the X server's saver off, which Xwayland's is already;
// the watcher reads its record of the window instead.
TEST_F(SwayIdleInhibit, XdgScreensaverSuspendOnAnXwaylandWindowKeepsTheSaverAway) {
  const std::string display = XwaylandDisplay();
  Display* dpy = XOpenDisplay(display.c_str());
  ASSERT_NE(dpy, nullptr);
  const Window player = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 64, 64, 0, 0, 0);
  XMapWindow(dpy, player);
  XSync(dpy, False);
  ASSERT_EQ(nvtest::Sh("DISPLAY=" + display + " xdg-screensaver suspend " + std::to_string(player)),
            0);
  Proc watcher = StartWatcher();
  EXPECT_TRUE(NoRunFor(watcher, 3 * kIdleSeconds * 1000)) << nvtest::ReadFile(Log());
  EXPECT_NE(nvtest::ReadFile(Log()).find("held back by xdg-screensaver suspend (window " +
                                         std::to_string(player) + ")"),
            std::string::npos)
      << nvtest::ReadFile(Log());
  XDestroyWindow(dpy, player);
  XSync(dpy, False);
  EXPECT_TRUE(Shown()) << nvtest::ReadFile(Log());
  XCloseDisplay(dpy);
  watcher.Kill(SIGTERM);
  EXPECT_EQ(watcher.Wait(10000), 0);
}

}  // namespace
