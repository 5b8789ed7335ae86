// The idle watcher (Nivorelle.scr --idle) under a headless sway with two
// outputs, which offers org_kde_kwin_idle and idle inhibitors: the saver
// shows on both outputs once the seat has been idle, a virtual pointer's
// motion ends the run and the watcher starts it again; a client's idle
// inhibitor keeps it away; signals and the compositor's end leave nothing.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/support/nvtest.h"
#include "tests/support/wayland/sway_support.h"

namespace {

using nvtest::Proc;
using nvtest::sway::WaitForNoScene;
using nvtest::sway::WaitForScene;

constexpr int kIdleSeconds = 2;
constexpr int kShowMs = 30000;  // idle time, the run's start, a layer surface's 1.2-1.6 s
constexpr int kGoneMs = 10000;

// The live processes below pid, by name (/proc's comm); an ended one the
// test has not reaped yet (a zombie) is no longer there for a user.
std::vector<std::string> Descendants(pid_t pid) {
  std::map<pid_t, std::vector<std::pair<pid_t, std::string>>> children;
  if (DIR* dir = opendir("/proc")) {
    while (dirent* e = readdir(dir)) {
      const pid_t p = std::atoi(e->d_name);
      if (p <= 0) continue;
      const std::string stat = nvtest::ReadFile("/proc/" + std::string(e->d_name) + "/stat");
      const size_t open = stat.find('('), close = stat.rfind(')');
      if (open == std::string::npos || close == std::string::npos || close + 4 >= stat.size())
        continue;
      if (stat[close + 2] == 'Z') continue;
      const pid_t parent = std::atoi(stat.c_str() + close + 4);  // after ") S "
      children[parent].push_back({p, stat.substr(open + 1, close - open - 1)});
    }
    closedir(dir);
  }
  std::vector<std::string> found;
  std::vector<pid_t> todo{pid};
  while (!todo.empty()) {
    const pid_t p = todo.back();
    todo.pop_back();
    for (const auto& [child, name] : children[p]) {
      found.push_back(name);
      todo.push_back(child);
    }
  }
  return found;
}

bool WaitForDescendants(pid_t pid, bool any, int timeoutMs) {
  const int64_t end = nvtest::MonotonicNs() + int64_t(timeoutMs) * 1000000;
  do {
    if (Descendants(pid).empty() != any) return true;
    nvtest::SleepMs(20);
  } while (nvtest::MonotonicNs() < end);
  return false;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string all;
  for (const std::string& n : names) all += n + " ";
  return all;
}

class SwayIdleWatch : public ::testing::Test {
 protected:
  // Orphans of a run come to the test, where they are seen.
  void SetUp() override { ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0); }
  void TearDown() override { prctl(PR_SET_CHILD_SUBREAPER, 0); }

  Proc StartWatcher(const std::vector<std::string>& env = {}) {
    startNs_ = nvtest::MonotonicNs();
    return nvtest::Spawn({nvtest::LauncherProgram(), "--idle", std::to_string(kIdleSeconds)}, env,
                         nvtest::TmpDir() + "/watcher.log");
  }
  int64_t SinceStartMs() const { return (nvtest::MonotonicNs() - startNs_) / 1000000; }
  std::string Log() const { return nvtest::ReadFile(nvtest::TmpDir() + "/watcher.log"); }

  // Both outputs show the scene.
  ::testing::AssertionResult Shown() const {
    for (const char* output : {"HEADLESS-1", "HEADLESS-2"}) {
      if (!WaitForScene(output, kShowMs))
        return ::testing::AssertionFailure() << "no scene on " << output << "\n" << Log();
    }
    return ::testing::AssertionSuccess();
  }

  // Nothing of the run, and nothing left on either output.
  ::testing::AssertionResult Ended(pid_t watcher) const {
    if (!WaitForDescendants(watcher, false, kGoneMs))
      return ::testing::AssertionFailure() << "left: " << Joined(Descendants(watcher));
    for (const char* output : {"HEADLESS-1", "HEADLESS-2"}) {
      if (!WaitForNoScene(output, kShowMs))
        return ::testing::AssertionFailure() << "a scene stays on " << output;
    }
    return ::testing::AssertionSuccess();
  }

  int64_t startNs_ = 0;
};

int MovePointer() { return nvtest::Sh(std::string(NV_POINTER_MOVER) + " 3 >/dev/null 2>&1"); }

TEST_F(SwayIdleWatch, IdleShowsTheSaverOnEveryOutputInputEndsItAndIdleBringsItBack) {
  Proc watcher = StartWatcher();
  ASSERT_TRUE(Shown());
  EXPECT_GE(SinceStartMs(), kIdleSeconds * 1000) << "a run before the idle time";
  EXPECT_NE(Log().find("org_kde_kwin_idle"), std::string::npos) << Log();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(MovePointer(), 0);
    EXPECT_TRUE(Ended(watcher.pid()));
    EXPECT_TRUE(watcher.Running());
    // Watching again: the next idle time brings the next run.
    startNs_ = nvtest::MonotonicNs();
    ASSERT_TRUE(Shown());
    EXPECT_GE(SinceStartMs(), kIdleSeconds * 1000 - 100);
  }
  kill(watcher.pid(), SIGTERM);
  EXPECT_EQ(watcher.Wait(kGoneMs), 0) << Log();
}

// A video player's inhibitor on a visible window: sway holds the idle notice
// back, so no run starts until it goes.
TEST_F(SwayIdleWatch, AClientsIdleInhibitorKeepsTheSaverAway) {
  const std::string said = nvtest::TmpDir() + "/inhibitor.out";
  Proc inhibitor = nvtest::Spawn({NV_IDLE_INHIBITOR}, {}, said);
  for (int i = 0; i < 500 && nvtest::ReadFile(said).find("inhibiting") == std::string::npos; ++i)
    nvtest::SleepMs(20);
  ASSERT_NE(nvtest::ReadFile(said).find("inhibiting"), std::string::npos) << nvtest::ReadFile(said);
  Proc watcher = StartWatcher();
  // Three idle times without a run.
  EXPECT_FALSE(WaitForDescendants(watcher.pid(), true, 3 * kIdleSeconds * 1000))
      << "a run despite the inhibitor: " << Joined(Descendants(watcher.pid()));
  EXPECT_TRUE(watcher.Running()) << Log();
  inhibitor.Kill(SIGTERM);
  inhibitor.Wait(5000);
  startNs_ = nvtest::MonotonicNs();
  EXPECT_TRUE(Shown());
  EXPECT_GE(SinceStartMs(), kIdleSeconds * 1000 - 100);
  kill(watcher.pid(), SIGTERM);
  EXPECT_EQ(watcher.Wait(kGoneMs), 0) << Log();
}

TEST_F(SwayIdleWatch, StopSignalsMidRunLeaveNothing) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    Proc watcher = StartWatcher();
    ASSERT_TRUE(Shown());
    const pid_t pid = watcher.pid();
    kill(pid, sig);
    EXPECT_EQ(watcher.Wait(kGoneMs), 0) << Log();
    // Anything the run left would now be the test's child.
    EXPECT_TRUE(WaitForDescendants(getpid(), false, kGoneMs))
        << "left: " << Joined(Descendants(getpid()));
    EXPECT_TRUE(WaitForNoScene("HEADLESS-1", kShowMs));
    EXPECT_TRUE(WaitForNoScene("HEADLESS-2", kShowMs));
  }
}

// The compositor gone, while waiting and during a run: the watcher ends
// with nothing left.
TEST_F(SwayIdleWatch, TheCompositorGoneWhileWaitingEndsTheWatcher) {
  Proc watcher = StartWatcher();
  for (int i = 0; i < 500 && Log().find("watching") == std::string::npos; ++i) nvtest::SleepMs(20);
  ASSERT_NE(Log().find("watching"), std::string::npos) << Log();
  const int sway = nvtest::sway::SwayPid();
  ASSERT_GT(sway, 0);
  ASSERT_EQ(kill(sway, SIGKILL), 0);
  EXPECT_EQ(watcher.Wait(kGoneMs), 0) << Log();
  EXPECT_TRUE(WaitForDescendants(getpid(), false, kGoneMs))
      << "left: " << Joined(Descendants(getpid()));
}

TEST_F(SwayIdleWatch, TheCompositorGoneMidRunEndsTheWatcherAndTheRun) {
  Proc watcher = StartWatcher();
  ASSERT_TRUE(Shown());
  const int sway = nvtest::sway::SwayPid();
  ASSERT_GT(sway, 0);
  ASSERT_EQ(kill(sway, SIGKILL), 0);
  EXPECT_EQ(watcher.Wait(kGoneMs), 0) << Log();
  EXPECT_TRUE(WaitForDescendants(getpid(), false, kGoneMs))
      << "left: " << Joined(Descendants(getpid()));
}

// The source asked for input with no idle notice before it (as while an
// inhibition holds a run back): the next motion is heard, nothing before.
TEST_F(SwayIdleWatch, TheSourceHearsInputWithNoIdleNoticeFirst) {
  const std::string out = nvtest::TmpDir() + "/probe.out";
  Proc probe = nvtest::Spawn({NV_IDLE_PROBE, "active"}, {}, out);
  for (int i = 0; i < 500 && nvtest::ReadFile(out).find("source") == std::string::npos; ++i)
    nvtest::SleepMs(20);
  ASSERT_EQ(nvtest::ReadFile(out), "source org_kde_kwin_idle\n");
  EXPECT_EQ(probe.Wait(1000), -1) << "active with no input: " << nvtest::ReadFile(out);
  ASSERT_EQ(MovePointer(), 0);
  EXPECT_EQ(probe.Wait(kGoneMs), 0);
  EXPECT_NE(nvtest::ReadFile(out).find("\nactive "), std::string::npos) << nvtest::ReadFile(out);
}

// weston offers neither idle protocol: the watcher says which it looked for.
TEST(WestonIdleWatch, NeitherIdleProtocolIsSaid) {
  const std::string run = nvtest::TmpDir() + "/weston-run";
  mkdir(run.c_str(), 0700);
  Proc weston = nvtest::Spawn({"weston", "--backend=headless-backend.so", "--socket=nvweston",
                               "--idle-time=0"},
                              {"XDG_RUNTIME_DIR=" + run}, nvtest::TmpDir() + "/weston.log");
  for (int i = 0; i < 400 && !nvtest::Exists(run + "/nvweston"); ++i) nvtest::SleepMs(25);
  ASSERT_TRUE(nvtest::Exists(run + "/nvweston"))
      << nvtest::ReadFile(nvtest::TmpDir() + "/weston.log");
  const nvtest::Outcome out = nvtest::Run("WAYLAND_DISPLAY=" + run + "/nvweston '" +
                                          nvtest::LauncherProgram() + "' --idle 2");
  EXPECT_EQ(out.status, 1) << out.err;
  EXPECT_EQ(nvtest::Lines(out.err), 1) << out.err;
  EXPECT_NE(out.err.find("ext_idle_notifier_v1"), std::string::npos) << out.err;
  EXPECT_NE(out.err.find("org_kde_kwin_idle"), std::string::npos) << out.err;
  weston.Kill(SIGTERM);
  weston.Wait(5000);
}

}  // namespace
