// The single-instance rule through the instance lock, with the real
// launcher and the stand-in renderer under a private X server: a settings
// dialog open or a run of its own going ends every other start at once, in
// an X session and in a Wayland one (a listening socket stands for the
// compositor, so only a start refused before its toolkit can end there);
// hosted runs keep out of one another's way and out of the dialog's.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/contract.h"
#include "tests/support/launcher_support.h"
#include "tests/support/nvtest.h"

namespace {

using namespace launchertest;

class InstanceLock : public ::testing::Test {
 protected:
  void SetUp() override {
    BecomeSubreaper();
    launcher_ = AppWithFakeRenderer();
  }

  // A start under env that must end at once with status 0.
  void ExpectRefused(const std::vector<std::string>& args, std::vector<std::string> env,
                     const std::string& what) {
    std::vector<std::string> argv = {launcher_};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::vector<std::string> fake = FakeEnv();
    env.insert(env.end(), fake.begin(), fake.end());
    nvtest::Proc p = nvtest::Spawn(argv, env, nvtest::TmpDir() + "/refused.log");
    const int status = p.Wait(10000);
    EXPECT_EQ(status, 0) << what << (args.empty() ? "" : " " + args[0])
                         << (status == -1 ? ": still running" : "");
  }

  std::string launcher_;
};

TEST_F(InstanceLock, ADialogOpenEndsEveryStartInAnXAndAWaylandSession) {
  nvtest::Proc dialog = nvtest::Spawn({launcher_, "/c"}, FakeEnv());
  ASSERT_NE(nvtest::WaitForWindow(nv::kDialogWindowTitle, 20000), 0u);
  FakeCompositorSocket compositor;
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"/s"}, {}, {"/c"}, {"--root"}, {"/x"}})
    ExpectRefused(args, {}, "X11");
  // There no title can be seen: only the lock keeps them out.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"/s"}, {}, {"/c"}})
    ExpectRefused(args, compositor.Env(), "Wayland");
  EXPECT_TRUE(ReportValues("pid").empty()) << "a renderer was started";
  EXPECT_TRUE(dialog.Running());
  dialog.Kill(SIGKILL);
  dialog.Wait(5000);
}

TEST_F(InstanceLock, ARunGoingEndsEveryOtherStartUntilItEnds) {
  HostWindow host(152, 112);
  nvtest::Proc run = nvtest::Spawn({launcher_, "/s"}, FakeEnv());
  ASSERT_TRUE(WaitForReport("pid", 20000)) << "renderer never started";
  FakeCompositorSocket compositor;
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"/s"}, {}, {"/c"}, {"/p", std::to_string(host.id())}, {"--root"}})
    ExpectRefused(args, {}, "X11");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"/s"}, {"/c"}})
    ExpectRefused(args, compositor.Env(), "Wayland");
  EXPECT_EQ(ReportValues("pid").size(), 1u) << "a second renderer was started";
  EXPECT_EQ(nvtest::WaitForWindow(nv::kDialogWindowTitle, 0), 0u);
  EXPECT_TRUE(run.Running());

  kill(FakePid(), SIGTERM);
  EXPECT_EQ(run.Wait(5000), 0);
  // The lock went with the run: the dialog opens now.
  nvtest::Proc dialog = nvtest::Spawn({launcher_, "/c"}, FakeEnv());
  EXPECT_NE(nvtest::WaitForWindow(nv::kDialogWindowTitle, 20000), 0u);
  dialog.Kill(SIGKILL);
  dialog.Wait(5000);
}

TEST_F(InstanceLock, HostedRunsKeepOutOfOneAnothersWayAndTheDialogs) {
  std::vector<nvtest::Proc> runs;
  for (int i = 0; i < 2; ++i) runs.push_back(nvtest::Spawn({launcher_, "--root"}, FakeEnv()));
  ASSERT_TRUE(WaitForReport("pid", 20000, 2)) << "both hosted runs start";
  nvtest::Proc dialog = nvtest::Spawn({launcher_, "/c"}, FakeEnv());
  EXPECT_NE(nvtest::WaitForWindow(nv::kDialogWindowTitle, 20000), 0u);
  for (nvtest::Proc& r : runs) EXPECT_TRUE(r.Running());
  dialog.Kill(SIGKILL);
  dialog.Wait(5000);
  for (nvtest::Proc& r : runs) r.Kill(SIGTERM);
  for (nvtest::Proc& r : runs) EXPECT_EQ(r.Wait(10000), 0);
}

}  // namespace
