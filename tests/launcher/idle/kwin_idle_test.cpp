// The idle watcher's Wayland source under kwin (virtual, two outputs),
// which offers ext_idle_notifier_v1 beside org_kde_kwin_idle: the newer
// protocol is the one taken, its idle and resumed notices heard, a client's
// idle inhibitor honoured, and the watcher's run drawn on both outputs and
// ended by the pointer. kwin's pointer moves through its fake input
// protocol; its frames are counted by the frame probe (kwin gives shots
// only over D-Bus).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/nvtest.h"

namespace {

using nvtest::Proc;

constexpr int kWaitMs = 30000;

bool WaitForText(const std::string& path, const std::string& text, int timeoutMs) {
  const int64_t end = nvtest::MonotonicNs() + int64_t(timeoutMs) * 1000000;
  do {
    if (nvtest::ReadFile(path).find(text) != std::string::npos) return true;
    nvtest::SleepMs(20);
  } while (nvtest::MonotonicNs() < end);
  return false;
}

// Whether pid has a live child.
bool HasChild(pid_t pid) {
  return nvtest::Run("pgrep -P " + std::to_string(pid) + " >/dev/null").status == 0;
}
bool WaitForChild(pid_t pid, bool present, int timeoutMs) {
  const int64_t end = nvtest::MonotonicNs() + int64_t(timeoutMs) * 1000000;
  do {
    if (HasChild(pid) == present) return true;
    nvtest::SleepMs(20);
  } while (nvtest::MonotonicNs() < end);
  return false;
}

class KwinIdle : public ::testing::Test {
 protected:
  void SetUp() override {
    // The installed binary carries cap_sys_resource, which a container
    // cannot grant: a plain copy, which must keep its name.
    const std::string bin = nvtest::TmpDir() + "/kwin-bin";
    mkdir(bin.c_str(), 0755);
    ASSERT_EQ(nvtest::Sh("cp /usr/bin/kwin_wayland '" + bin + "/kwin_wayland'"), 0);
    const std::string run = nvtest::TmpDir() + "/kwin-run";
    mkdir(run.c_str(), 0700);
    socket_ = run + "/nvkwin";
    // No permission checks: its fake input for the tests' pointer.
    kwin_ = nvtest::Spawn({bin + "/kwin_wayland", "--virtual", "--width", "1024", "--height", "768",
                           "--output-count", "2", "--socket", "nvkwin"},
                          {"XDG_RUNTIME_DIR=" + run, "KWIN_WAYLAND_NO_PERMISSION_CHECKS=1",
                           "DISPLAY", "WAYLAND_DISPLAY"},
                          nvtest::TmpDir() + "/kwin.log");
    for (int i = 0; i < 1500 && !nvtest::Exists(socket_); ++i) nvtest::SleepMs(20);
    ASSERT_TRUE(nvtest::Exists(socket_)) << nvtest::ReadFile(nvtest::TmpDir() + "/kwin.log");
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  }
  void TearDown() override {
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    kwin_.Kill(SIGTERM);
    kwin_.Wait(10000);
  }

  Proc Start(const std::vector<std::string>& argv, const std::string& log,
             std::vector<std::string> env = {}) {
    env.push_back("WAYLAND_DISPLAY=" + socket_);
    return nvtest::Spawn(argv, env, nvtest::TmpDir() + "/" + log);
  }
  std::string Read(const std::string& log) {
    return nvtest::ReadFile(nvtest::TmpDir() + "/" + log);
  }
  int MovePointer() {
    return nvtest::Sh("WAYLAND_DISPLAY='" + socket_ + "' " NV_KWIN_FAKE_POINTER " >/dev/null");
  }

  std::string socket_;
  Proc kwin_;
};

// Milliseconds the probe's n-th line "WORD N" gave, -1 when it has none.
long Figure(const std::string& out, const std::string& word, int n) {
  size_t at = 0;
  for (int i = 0; i <= n; ++i) {
    at = out.find("\n" + word + " ", at);
    if (at == std::string::npos) return -1;
    at += word.size() + 2;
  }
  return std::atol(out.c_str() + at);
}

// The figure of the probe's n-th "WORD N" line once it has come; -1 after
// timeoutMs.
long WaitForFigure(const std::string& path, const std::string& word, int n, int timeoutMs) {
  const int64_t end = nvtest::MonotonicNs() + int64_t(timeoutMs) * 1000000;
  do {
    const long figure = Figure(nvtest::ReadFile(path), word, n);
    if (figure >= 0) return figure;
    nvtest::SleepMs(20);
  } while (nvtest::MonotonicNs() < end);
  return -1;
}

TEST_F(KwinIdle, TheNewerProtocolIsTakenAndTellsIdleAndInput) {
  const std::string out = nvtest::TmpDir() + "/probe.out";
  Proc probe = Start({NV_IDLE_PROBE, "1000", "2"}, "probe.out");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // kwin's timers are coarse (up to 5 % early).
    EXPECT_GE(WaitForFigure(out, "idle", round, kWaitMs), 900) << Read("probe.out");
    EXPECT_EQ(Figure(Read("probe.out"), "active", round), -1) << "active with no input";
    ASSERT_EQ(MovePointer(), 0);
    EXPECT_GE(WaitForFigure(out, "active", round, kWaitMs), 0) << Read("probe.out");
  }
  EXPECT_EQ(probe.Wait(kWaitMs), 0) << Read("probe.out");
  EXPECT_EQ(Read("probe.out").rfind("source ext_idle_notifier_v1\n", 0), 0u) << Read("probe.out");
}

TEST_F(KwinIdle, AClientsIdleInhibitorHoldsTheIdleNoticeBack) {
  Proc inhibitor = Start({NV_IDLE_INHIBITOR}, "inhibitor.out");
  ASSERT_TRUE(WaitForText(nvtest::TmpDir() + "/inhibitor.out", "inhibiting", kWaitMs))
      << Read("inhibitor.out");
  Proc probe = Start({NV_IDLE_PROBE, "1000", "1"}, "probe.out");
  // Three idle times without the notice.
  EXPECT_FALSE(WaitForText(nvtest::TmpDir() + "/probe.out", "\nidle ", 3000)) << Read("probe.out");
  inhibitor.Kill(SIGTERM);
  inhibitor.Wait(5000);
  EXPECT_TRUE(WaitForText(nvtest::TmpDir() + "/probe.out", "\nidle ", kWaitMs)) << Read("probe.out");
}

TEST_F(KwinIdle, TheWatchersRunDrawsOnBothOutputsAndThePointerEndsIt) {
  const std::string frames = nvtest::FreshFolder("frames");
  Proc watcher = Start({nvtest::LauncherProgram(), "--idle", "2"}, "watcher.log",
                       {std::string("LD_PRELOAD=") + NV_FRAME_PROBE, "NV_PROBE_DIR=" + frames});
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    for (const char* surface : {"/first-frame-0", "/first-frame-1"}) {
      ASSERT_TRUE(nvtest::WaitForFile(frames + surface, watcher, kWaitMs)) << surface << "\n"
                                                                           << Read("watcher.log");
    }
    EXPECT_NE(Read("watcher.log").find("through ext_idle_notifier_v1"), std::string::npos)
        << Read("watcher.log");
    nvtest::Sh("rm -f '" + frames + "'/first-frame*");
    ASSERT_EQ(MovePointer(), 0);
    EXPECT_TRUE(WaitForChild(watcher.pid(), false, kWaitMs)) << "the run goes on";
    EXPECT_TRUE(watcher.Running()) << Read("watcher.log");
  }
  kill(watcher.pid(), SIGTERM);
  EXPECT_EQ(watcher.Wait(kWaitMs), 0) << Read("watcher.log");
}

}  // namespace
