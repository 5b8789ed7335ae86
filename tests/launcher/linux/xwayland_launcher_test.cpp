// The launcher as an X11 client of sway's Xwayland beside native Wayland
// starts in the same session: an X11 run still shows over the bar and ends
// on a key, and the instance lock keeps an X11 dialog and a native run (and
// the other way round) from running together, which the window titles
// alone could not: neither side sees the other's.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/contract.h"
#include "tests/support/nvtest.h"
#include "tests/support/wayland/run_watch.h"
#include "tests/support/wayland/sway_support.h"

namespace {

using nvtest::Proc;
using nvtest::sway::OursNow;

constexpr int kShowMs = 30000;
constexpr int kEndMs = 10000;

class XwaylandLauncher : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = nvtest::ReadFile(std::string(std::getenv("NV_SWAY_RUNTIME")) + "/display");
    while (!display_.empty() && display_.back() == '\n') display_.pop_back();
    ASSERT_FALSE(display_.empty()) << "sway started no Xwayland";
    // The test's own window lookups go to Xwayland.
    setenv("DISPLAY", display_.c_str(), 1);
  }

  // Through Xwayland, or natively (no DISPLAY at all).
  Proc Launch(const std::vector<std::string>& args, bool x11, const std::string& log) {
    std::vector<std::string> argv = {nvtest::LauncherProgram()};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::vector<std::string> env = x11 ? std::vector<std::string>{"NIVORELLE_BACKEND=x11"}
                                             : std::vector<std::string>{"DISPLAY"};
    return nvtest::Spawn(argv, env, nvtest::TmpDir() + "/" + log);
  }

  void ExpectRefused(const std::vector<std::string>& args, bool x11) {
    Proc p = Launch(args, x11, "refused.log");
    const int status = p.Wait(kEndMs);
    EXPECT_EQ(status, 0) << args[0] << (x11 ? " through Xwayland" : " native")
                         << (status == -1 ? ": still running" : "") << "\n"
                         << nvtest::ReadFile(nvtest::TmpDir() + "/refused.log");
  }

  std::string display_;
};

TEST_F(XwaylandLauncher, AnX11RunShowsOverTheBarAndEndsOnAKey) {
  Proc run = Launch({"/s"}, true, "run.log");
  EXPECT_NE(nvtest::WaitForWindow(nv::kRendererWindowTitle, kShowMs), 0u);
  EXPECT_TRUE(nvtest::sway::WaitForScene("HEADLESS-1", kShowMs))
      << nvtest::ReadFile(nvtest::TmpDir() + "/run.log");
  EXPECT_EQ(nvtest::Sh("wtype -s 300 -k a >/dev/null 2>&1"), 0);
  EXPECT_EQ(run.Wait(kEndMs), 0) << nvtest::ReadFile(nvtest::TmpDir() + "/run.log");
  EXPECT_TRUE(nvtest::sway::WaitNothingOurs(kEndMs)) << Describe(OursNow());
}

TEST_F(XwaylandLauncher, AnX11DialogKeepsNativeStartsOut) {
  Proc dialog = Launch({"/c"}, true, "dialog.log");
  ASSERT_NE(nvtest::WaitForWindow(nv::kDialogWindowTitle, kShowMs), 0u)
      << nvtest::ReadFile(nvtest::TmpDir() + "/dialog.log");
  for (const char* mode : {"/s", "/c"}) ExpectRefused({mode}, false);
  EXPECT_TRUE(OursNow().renderers.empty()) << Describe(OursNow());
  EXPECT_TRUE(dialog.Running());
  kill(dialog.pid(), SIGTERM);
  dialog.Wait(kEndMs);
}

TEST_F(XwaylandLauncher, ANativeRunKeepsX11StartsOut) {
  Proc run = Launch({"/s"}, false, "run.log");
  ASSERT_TRUE(nvtest::sway::WaitForScene("HEADLESS-1", kShowMs))
      << nvtest::ReadFile(nvtest::TmpDir() + "/run.log");
  for (const char* mode : {"/s", "/c"}) ExpectRefused({mode}, true);
  EXPECT_EQ(nvtest::WaitForWindow(nv::kDialogWindowTitle, 0), 0u);
  EXPECT_EQ(OursNow().renderers.size(), 1u) << Describe(OursNow());
  EXPECT_EQ(nvtest::Sh("wtype -s 300 -k a >/dev/null 2>&1"), 0);
  EXPECT_EQ(run.Wait(kEndMs), 0) << nvtest::ReadFile(nvtest::TmpDir() + "/run.log");
  EXPECT_TRUE(nvtest::sway::WaitNothingOurs(kEndMs)) << Describe(OursNow());
}

}  // namespace
