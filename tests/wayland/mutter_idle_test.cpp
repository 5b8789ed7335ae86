// GNOME's idle source under a real headless mutter (the --mutter world):
// its IdleMonitor's watches, input through its RemoteDesktop API, a
// stand-in gnome-session answering IsInhibited, and a whole idle run whose
// saver is seen through ScreenCast.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/idle/idle_source.h"
#include "tests/support/nvtest.h"
#include "tests/wayland/sway_support.h"

namespace {

using nv::idle::IdleEvent;
using nv::idle::IdleSource;
using nvtest::Proc;

std::string Helper() { return nvtest::SourceDir() + "/tests/wayland/mutter_session.py"; }

// Input as a remote desktop gives it; true once mutter has taken it.
bool Input(const std::string& how = "motion") {
  return nvtest::Sh(Helper() + " " + how + " >>" + nvtest::TmpDir() + "/helper.log 2>&1") == 0;
}

// The first event other than None within timeoutMs (None when none came).
IdleEvent Next(IdleSource& source, int timeoutMs) {
  const int64_t end = nvtest::MonotonicNs() + int64_t(timeoutMs) * 1000000;
  for (;;) {
    const IdleEvent e = source.Dispatch();
    if (e != IdleEvent::None) return e;
    const int64_t left = (end - nvtest::MonotonicNs()) / 1000000;
    if (left <= 0) return IdleEvent::None;
    std::vector<pollfd> fds;
    for (int fd : source.Fds()) fds.push_back({fd, POLLIN, 0});
    int timeout = source.TimeoutMs();
    if (timeout < 0 || timeout > left) timeout = int(left);
    poll(fds.data(), fds.size(), timeout);
  }
}

const char* Say(IdleEvent e) {
  switch (e) {
    case IdleEvent::None: return "None";
    case IdleEvent::Idle: return "Idle";
    case IdleEvent::Active: return "Active";
    case IdleEvent::Lost: return "Lost";
  }
  return "?";
}

std::unique_ptr<IdleSource> Open() {
  std::string why;
  auto source = nv::idle::OpenGnomeIdle(&why);
  EXPECT_TRUE(source) << why;
  return source;
}

TEST(MutterIdle, IdleAfterTheIntervalThenActiveAtInputByPointerAndKey) {
  auto source = Open();
  ASSERT_TRUE(source);
  EXPECT_EQ(source->Name(), "org.gnome.Mutter.IdleMonitor");
  ASSERT_FALSE(source->Fds().empty());
  for (const char* how : {"motion", "key 0xffe1" /* Shift_L */, "key 0x61" /* a */}) {
    SCOPED_TRACE(how);
    ASSERT_TRUE(Input());
    const int64_t start = nvtest::MonotonicNs();
    source->WatchIdle(1500);
    EXPECT_STREQ(Say(Next(*source, 20000)), "Idle");
    // Counted from the input, which came just before the start.
    EXPECT_GE((nvtest::MonotonicNs() - start) / 1000000, 1300);
    source->WatchActive();
    EXPECT_STREQ(Say(Next(*source, 700)), "None") << "active with no input";
    ASSERT_TRUE(Input(how));
    EXPECT_STREQ(Say(Next(*source, 10000)), "Active");
  }
}

// An idle watch says Idle once; a repeat replaces the one before.
TEST(MutterIdle, EachWatchIdleSaysIdleOnceAndReplacesTheLast) {
  auto source = Open();
  ASSERT_TRUE(source);
  ASSERT_TRUE(Input());
  source->WatchIdle(60000);
  source->WatchIdle(1000);
  EXPECT_STREQ(Say(Next(*source, 20000)), "Idle");
  // Active and idle again, past the old interval: the watch is gone.
  ASSERT_TRUE(Input());
  EXPECT_STREQ(Say(Next(*source, 2500)), "None");
  // Already idle longer than asked: at once.
  const int64_t start = nvtest::MonotonicNs();
  source->WatchIdle(500);
  EXPECT_STREQ(Say(Next(*source, 10000)), "Idle");
  EXPECT_LT((nvtest::MonotonicNs() - start) / 1000000, 2000);
  // No user-active watch asked for: input says nothing.
  ASSERT_TRUE(Input());
  EXPECT_STREQ(Say(Next(*source, 1000)), "None");
}

TEST(MutterIdle, LostWhenMutterEnds) {
  auto source = Open();
  ASSERT_TRUE(source);
  source->WatchIdle(600000);
  source->WatchActive();
  const char* pid = std::getenv("NV_MUTTER_PID");
  ASSERT_TRUE(pid);
  ASSERT_EQ(kill(std::atoi(pid), SIGKILL), 0);
  EXPECT_STREQ(Say(Next(*source, 10000)), "Lost");
  EXPECT_STREQ(Say(source->Dispatch()), "Lost");
  source->WatchIdle(1000);  // nothing to ask any more, and no hang
  EXPECT_FALSE(source->Inhibited());
}

// Sessions that do not offer the source: no source, and a reason.
TEST(MutterIdle, NoSourceWithoutTheMonitor) {
  // A bus of its own, on which nothing but the bus answers.
  const std::string address = nvtest::TmpDir() + "/other-bus";
  Proc bus = nvtest::Spawn({"dbus-daemon", "--session", "--nofork",
                            "--address=unix:path=" + address});
  for (int i = 0; i < 400 && !nvtest::Exists(address); ++i) nvtest::SleepMs(25);
  ASSERT_TRUE(nvtest::Exists(address));
  struct Case {
    std::string busAddress, reason;
  } cases[] = {
      {"disabled:", "no session bus"},
      {"unix:path=" + nvtest::TmpDir() + "/nothing-here", "no session bus"},
      {"unix:path=" + address, "no org.gnome.Mutter.IdleMonitor on the session bus"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.busAddress);
    setenv("DBUS_SESSION_BUS_ADDRESS", c.busAddress.c_str(), 1);
    std::string why;
    EXPECT_FALSE(nv::idle::OpenGnomeIdle(&why));
    EXPECT_EQ(why.rfind(c.reason, 0), 0u) << why;
  }
}

// A stand-in gnome-session on the world's bus.
class SessionManager {
 public:
  SessionManager() {
    state_ = nvtest::TmpDir() + "/inhibit-state";
    log_ = nvtest::TmpDir() + "/inhibit-calls";
    proc_ = nvtest::Spawn({Helper(), "session-manager", state_, log_}, {},
                          nvtest::TmpDir() + "/session-manager.log");
    for (int i = 0; i < 800 && !nvtest::Exists(state_ + ".ready"); ++i) nvtest::SleepMs(25);
  }
  bool ready() const { return nvtest::Exists(state_ + ".ready"); }
  void Inhibit(bool on) { nvtest::WriteFile(state_, on ? "inhibit" : "none"); }
  std::string Calls() const { return nvtest::ReadFile(log_); }
  void End() {
    proc_.Kill();
    proc_.Wait(5000);
  }

 private:
  std::string state_, log_;
  Proc proc_;
};

TEST(MutterIdle, InhibitedIsTheSessionManagersAnswerForIdle) {
  auto source = Open();
  ASSERT_TRUE(source);
  EXPECT_FALSE(source->Inhibited()) << "no session manager";
  SessionManager manager;
  ASSERT_TRUE(manager.ready()) << nvtest::ReadFile(nvtest::TmpDir() + "/session-manager.log");
  for (bool on : {true, false, true}) {
    manager.Inhibit(on);
    EXPECT_EQ(source->Inhibited(), on);
  }
  EXPECT_EQ(manager.Calls(), "8\n8\n8\n") << "asked with the idle flag alone";
  manager.End();
  EXPECT_FALSE(source->Inhibited()) << "the session manager gone";
  // The source still works after all that.
  ASSERT_TRUE(Input());
  source->WatchIdle(500);
  EXPECT_STREQ(Say(Next(*source, 10000)), "Idle");
}

// The whole idle run: the probe watches as the watcher does and runs the
// launcher's /s, the renderer's frames counted by the frame probe.
class MutterIdleRun : public ::testing::Test {
 protected:
  void Start(int idleMs) {
    frames_ = nvtest::FreshFolder("frames");
    log_ = nvtest::TmpDir() + "/probe.out";
    probe_ = nvtest::Spawn({NV_IDLE_PROBE, std::to_string(idleMs), nvtest::LauncherProgram(), "/s"},
                           {"LD_PRELOAD=" NV_FRAME_PROBE, "NV_PROBE_DIR=" + frames_}, log_);
  }
  // The time of the next line after `after` lines that starts with word;
  // 0 after timeoutMs.
  int64_t WaitLine(const std::string& word, int timeoutMs) {
    const int64_t end = nvtest::MonotonicNs() + int64_t(timeoutMs) * 1000000;
    do {
      std::istringstream in(nvtest::ReadFile(log_));
      std::string line;
      for (int n = 0; std::getline(in, line); ++n) {
        if (n < seen_) continue;
        std::istringstream words(line);
        std::string w;
        long long ns = 0;
        words >> w >> ns;
        if (w == word) {
          seen_ = n + 1;
          return ns;
        }
      }
      nvtest::SleepMs(20);
    } while (nvtest::MonotonicNs() < end);
    return 0;
  }
  std::string Log() { return nvtest::ReadFile(log_); }
  bool SaverShown(int timeoutMs) { return Poll(true, timeoutMs); }
  bool SaverGone(int timeoutMs) { return Poll(false, timeoutMs); }
  bool Poll(bool scene, int timeoutMs) {
    const std::string shot = nvtest::TmpDir() + "/shot.ppm";
    const int64_t end = nvtest::MonotonicNs() + int64_t(timeoutMs) * 1000000;
    do {
      std::remove(shot.c_str());
      if (nvtest::Sh(Helper() + " shot " + shot + " >>" + nvtest::TmpDir() + "/helper.log 2>&1") ==
          0) {
        const nvtest::Image img = ReadPpm(nvtest::ReadFile(shot));
        if (img.width > 0 && nvtest::sway::LookAt(img).scene() == scene) return true;
      }
      nvtest::SleepMs(100);
    } while (nvtest::MonotonicNs() < end);
    return false;
  }
  static nvtest::Image ReadPpm(const std::string& bytes) {
    nvtest::Image img;
    int w = 0, h = 0, maxv = 0, used = 0;
    if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &w, &h, &maxv, &used) != 3 || maxv != 255)
      return img;
    const size_t start = size_t(used) + 1, size = size_t(w) * size_t(h) * 3;
    if (w <= 0 || h <= 0 || bytes.size() < start + size) return img;
    img.width = w;
    img.height = h;
    img.rgb.assign(bytes.begin() + long(start), bytes.begin() + long(start + size));
    return img;
  }
  // The run's processes still there (they carry the frame probe's folder):
  // their names.
  std::string RunLeft() {
    std::string left;
    const std::string mark = "NV_PROBE_DIR=" + frames_;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string pid = entry.path().filename();
      if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
      if (pid == std::to_string(probe_.pid())) continue;
      const std::string env = nvtest::ReadFile("/proc/" + pid + "/environ");
      bool marked = false;
      for (size_t at = 0; at < env.size(); at = env.find('\0', at) + 1) {
        if (env.compare(at, mark.size() + 1, mark + '\0') == 0 ||
            (env.compare(at, mark.size(), mark) == 0 && at + mark.size() == env.size()))
          marked = true;
        if (env.find('\0', at) == std::string::npos) break;
      }
      if (!marked) continue;
      std::string comm = nvtest::ReadFile("/proc/" + pid + "/comm");
      if (!comm.empty() && comm.back() == '\n') comm.pop_back();
      // A zombie has ended; its parent merely has not reaped it yet.
      const std::string stat = nvtest::ReadFile("/proc/" + pid + "/stat");
      const size_t close = stat.rfind(')');
      if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z') continue;
      left += comm + " ";
    }
    return left;
  }
  // The time when nothing of the run was left; 0 after timeoutMs.
  int64_t WaitRunGone(int timeoutMs) {
    const int64_t end = nvtest::MonotonicNs() + int64_t(timeoutMs) * 1000000;
    do {
      if (RunLeft().empty()) return nvtest::MonotonicNs();
      nvtest::SleepMs(5);
    } while (nvtest::MonotonicNs() < end);
    return 0;
  }
  // The first frame's time, from the frame probe; 0 when there is none.
  int64_t FirstFrame() { return std::atoll(nvtest::ReadFile(frames_ + "/first-frame").c_str()); }
  std::string frames_, log_;
  int seen_ = 0;
  Proc probe_;
};

TEST_F(MutterIdleRun, TheSaverShowsWhenIdleAndInputEndsIt) {
  ASSERT_TRUE(Input());
  Start(2000);
  ASSERT_NE(WaitLine("armed", 20000), 0) << Log();
  const int64_t idle = WaitLine("idle", 30000);
  ASSERT_NE(idle, 0) << Log();
  ASSERT_TRUE(SaverShown(30000)) << Log();
  const int64_t first = FirstFrame();
  ASSERT_GT(first, idle);
  std::printf("idle reached to first frame: %.0f ms\n", double(first - idle) / 1e6);
  ASSERT_NE(RunLeft(), "");
  const int64_t input = nvtest::MonotonicNs();
  ASSERT_TRUE(Input());
  const int64_t active = WaitLine("active", 10000);
  EXPECT_NE(active, 0) << Log();
  const int64_t gone = WaitRunGone(10000);
  EXPECT_NE(gone, 0) << "left: " << RunLeft();
  if (active && gone) {
    std::printf("input to nothing of the run left: %.0f ms (%.0f ms after the user-active watch)\n",
                double(gone - input) / 1e6, double(gone - active) / 1e6);
  }
  EXPECT_TRUE(SaverGone(15000)) << Log();
  // And it watches again.
  EXPECT_NE(WaitLine("idle", 30000), 0) << Log();
  EXPECT_TRUE(SaverShown(30000)) << Log();
  ASSERT_NE(RunLeft(), "");
  kill(probe_.pid(), SIGTERM);
  EXPECT_EQ(probe_.Wait(10000), 0) << Log();
  EXPECT_EQ(RunLeft(), "");
  EXPECT_TRUE(SaverGone(15000));
}

TEST_F(MutterIdleRun, AnInhibitorKeepsTheSaverAwayUntilItEnds) {
  SessionManager manager;
  ASSERT_TRUE(manager.ready());
  manager.Inhibit(true);
  ASSERT_TRUE(Input());
  Start(1500);
  ASSERT_NE(WaitLine("inhibited", 30000), 0) << Log();
  nvtest::SleepMs(1500);  // a run would have started by now
  EXPECT_FALSE(nvtest::Exists(frames_ + "/first-frame")) << Log();
  EXPECT_EQ(Log().find("\nidle "), std::string::npos) << Log();
  EXPECT_TRUE(SaverGone(5000));
  // The inhibitor ends; the next idle time starts the saver.
  manager.Inhibit(false);
  ASSERT_TRUE(Input());
  ASSERT_NE(WaitLine("active", 10000), 0) << Log();
  ASSERT_NE(WaitLine("idle", 30000), 0) << Log();
  EXPECT_TRUE(SaverShown(30000)) << Log();
  EXPECT_NE(manager.Calls().find("8\n"), std::string::npos);
}

}  // namespace
