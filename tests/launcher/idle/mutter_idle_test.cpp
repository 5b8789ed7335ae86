// GNOME's idle source under a real headless mutter (the --mutter world):
// its IdleMonitor's watches, input through its RemoteDesktop API, a
// stand-in gnome-session answering IsInhibited, and whole idle runs whose
// saver is seen on both virtual monitors through ScreenCast.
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
#include "tests/support/wayland/sway_support.h"

namespace {

using nv::idle::IdleEvent;
using nv::idle::IdleSource;
using nvtest::Proc;

std::string Helper() { return nvtest::SourceDir() + "/tests/launcher/idle/mutter_session.py"; }

// Input as a remote desktop gives it: when mutter had taken it (the
// monotonic clock's nanoseconds), 0 when it could not be given.
int64_t Input(const std::string& how = "motion") {
  const nvtest::Outcome o = nvtest::Run(Helper() + " " + how);
  if (o.status != 0) ADD_FAILURE() << o.err;
  return o.status == 0 ? std::atoll(o.out.c_str()) : 0;
}

// The first event other than None within timeoutMs (None when none came),
// polled first and dispatched after as the watcher does: a signal that came
// in during a method call waits in the connection, not on its socket.
IdleEvent Next(IdleSource& source, int timeoutMs) {
  const int64_t end = nvtest::MonotonicNs() + int64_t(timeoutMs) * 1000000;
  for (;;) {
    const int64_t left = (end - nvtest::MonotonicNs()) / 1000000;
    std::vector<pollfd> fds;
    for (int fd : source.Fds()) fds.push_back({fd, POLLIN, 0});
    int timeout = source.TimeoutMs();
    if (timeout < 0 || timeout > left) timeout = int(left < 0 ? 0 : left);
    poll(fds.data(), fds.size(), timeout);
    const IdleEvent e = source.Dispatch();
    if (e != IdleEvent::None || left <= 0) return e;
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

TEST(MutterIdle, IdleAfterTheIntervalThenActiveAtInputByPointerAndKey) {
  auto source = Open();
  ASSERT_TRUE(source);
  EXPECT_EQ(source->Name(), "org.gnome.Mutter.IdleMonitor");
  ASSERT_FALSE(source->Fds().empty());
  for (const char* how : {"motion", "key 0xffe1" /* Shift_L */, "key 0x61" /* a */}) {
    SCOPED_TRACE(how);
    const int64_t input = Input();
    ASSERT_NE(input, 0);
    source->WatchIdle(1500);
    EXPECT_STREQ(Say(Next(*source, 20000)), "Idle");
    // Counted from the input, which mutter timed a moment before it answered.
    EXPECT_GE((nvtest::MonotonicNs() - input) / 1000000, 1400);
    source->WatchActive();
    EXPECT_STREQ(Say(Next(*source, 700)), "None") << "active with no input";
    ASSERT_NE(Input(how), 0);
    EXPECT_STREQ(Say(Next(*source, 10000)), "Active");
  }
}

// An idle watch says Idle once; a repeat replaces the one before.
TEST(MutterIdle, EachWatchIdleSaysIdleOnceAndReplacesTheLast) {
  auto source = Open();
  ASSERT_TRUE(source);
  ASSERT_NE(Input(), 0);
  source->WatchIdle(60000);
  source->WatchIdle(1000);
  EXPECT_STREQ(Say(Next(*source, 20000)), "Idle");
  // Active and idle again, past the old interval: the watch is gone.
  ASSERT_NE(Input(), 0);
  EXPECT_STREQ(Say(Next(*source, 2500)), "None");
  // Already idle longer than asked: counted from the call all the same
  // (mutter's own watch would fire at once).
  const int64_t start = nvtest::MonotonicNs();
  source->WatchIdle(500);
  EXPECT_STREQ(Say(Next(*source, 10000)), "Idle");
  EXPECT_GE((nvtest::MonotonicNs() - start) / 1000000, 400);
  EXPECT_LT((nvtest::MonotonicNs() - start) / 1000000, 5000);
  // No user-active watch asked for: input says nothing.
  ASSERT_NE(Input(), 0);
  EXPECT_STREQ(Say(Next(*source, 1000)), "None");
}

// A firing read off the socket during a later method call waits in the
// connection: the source must say so (a zero timeout), not leave the
// watcher polling a socket that has nothing more to say.
TEST(MutterIdle, AFiringThatCameDuringACallIsNotLeftWaiting) {
  auto source = Open();
  ASSERT_TRUE(source);
  SessionManager manager;  // so that Inhibited() calls it as well
  ASSERT_TRUE(manager.ready());
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_NE(Input(), 0);
    nvtest::SleepMs(300);
    source->WatchIdle(100);  // fires 100 ms after the call
    nvtest::SleepMs(300);    // the signal is on its way meanwhile
    EXPECT_FALSE(source->Inhibited());
    const int64_t start = nvtest::MonotonicNs();
    EXPECT_STREQ(Say(Next(*source, 40000)), "Idle");
    EXPECT_LT((nvtest::MonotonicNs() - start) / 1000000, 20000) << "left waiting in the connection";
  }
}

// What ends the session under the watcher: mutter, or the bus itself.
struct Ending {
  const char* name;
  const char* pidSource;  // NV_MUTTER_PID, or a file of the world's
};
class MutterIdleLost : public ::testing::TestWithParam<Ending> {};

TEST_P(MutterIdleLost, LostWhenTheSessionEnds) {
  auto source = Open();
  ASSERT_TRUE(source);
  source->WatchIdle(600000);
  source->WatchActive();
  const std::string from = GetParam().pidSource;
  const char* env = std::getenv(from.c_str());
  const int pid = std::atoi(env ? env : nvtest::ReadFile(nvtest::TmpDir() + "/" + from).c_str());
  ASSERT_GT(pid, 0) << from;
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  EXPECT_STREQ(Say(Next(*source, 10000)), "Lost");
  EXPECT_STREQ(Say(source->Dispatch()), "Lost");
  source->WatchIdle(1000);  // nothing to ask any more, and no hang
  source->WatchActive();
  EXPECT_FALSE(source->Inhibited());
  EXPECT_STREQ(Say(source->Dispatch()), "Lost");
}

INSTANTIATE_TEST_SUITE_P(Table, MutterIdleLost,
                         ::testing::Values(Ending{"mutter", "NV_MUTTER_PID"},
                                           Ending{"bus", "dbus.pid"}),
                         [](const auto& info) { return std::string(info.param.name); });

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
  ASSERT_NE(Input(), 0);
  source->WatchIdle(500);
  EXPECT_STREQ(Say(Next(*source, 10000)), "Idle");
}

// The whole idle run: the watcher (Nivorelle.scr --idle) as a user starts
// it, the renderer's frames counted by the frame probe.
class MutterIdleRun : public ::testing::Test {
 protected:
  // The world's two virtual monitors, 1024x768 and 800x600.
  static constexpr const char* kMonitors[] = {"Meta-0", "Meta-1"};
  void Start(int idleSeconds) {
    frames_ = nvtest::FreshFolder("frames");
    log_ = nvtest::TmpDir() + "/watcher.log";
    watcher_ = nvtest::Spawn({nvtest::LauncherProgram(), "--idle", std::to_string(idleSeconds)},
                             {"LD_PRELOAD=" NV_FRAME_PROBE, "NV_PROBE_DIR=" + frames_}, log_);
  }
  bool WaitWatching(int timeoutMs) {
    const int64_t end = nvtest::MonotonicNs() + int64_t(timeoutMs) * 1000000;
    do {
      if (Log().find("through org.gnome.Mutter.IdleMonitor") != std::string::npos) return true;
      nvtest::SleepMs(20);
    } while (nvtest::MonotonicNs() < end && watcher_.Running());
    return false;
  }
  std::string Log() { return nvtest::ReadFile(log_); }
  bool SaverShown(int timeoutMs) { return Poll(true, timeoutMs); }
  bool SaverGone(int timeoutMs) { return Poll(false, timeoutMs); }
  // Polls until every virtual monitor shows the scene (or none does).
  bool Poll(bool scene, int timeoutMs) {
    const int64_t end = nvtest::MonotonicNs() + int64_t(timeoutMs) * 1000000;
    do {
      bool all = true;
      for (const char* monitor : kMonitors) all = all && Shows(monitor) == scene;
      if (all) return true;
      nvtest::SleepMs(100);
    } while (nvtest::MonotonicNs() < end);
    return false;
  }
  // Whether the monitor shows the scene now; false without a shot either.
  bool Shows(const std::string& monitor) {
    const std::string shot = nvtest::TmpDir() + "/shot-" + monitor + ".ppm";
    std::remove(shot.c_str());
    if (nvtest::Sh(Helper() + " shot " + shot + " " + monitor + " >>" + nvtest::TmpDir() +
                   "/helper.log 2>&1") != 0)
      return false;
    const nvtest::Image img = ReadPpm(nvtest::ReadFile(shot));
    return img.width > 0 && nvtest::sway::LookAt(img).scene();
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
  // The run's processes still there (they carry the frame probe's folder,
  // as the watcher does): their names.
  std::string RunLeft() {
    std::string left;
    const std::string mark = "NV_PROBE_DIR=" + frames_;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string pid = entry.path().filename();
      if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
      if (pid == std::to_string(watcher_.pid())) continue;
      const std::string env = nvtest::ReadFile("/proc/" + pid + "/environ");
      bool marked = false;
      for (size_t at = 0; at < env.size();) {
        size_t stop = env.find('\0', at);
        if (stop == std::string::npos) stop = env.size();
        if (env.compare(at, stop - at, mark) == 0) marked = true;
        at = stop + 1;
      }
      if (!marked) continue;
      // A zombie has ended; its parent merely has not reaped it yet.
      const std::string stat = nvtest::ReadFile("/proc/" + pid + "/stat");
      const size_t close = stat.rfind(')');
      if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z') continue;
      std::string comm = nvtest::ReadFile("/proc/" + pid + "/comm");
      if (!comm.empty() && comm.back() == '\n') comm.pop_back();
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
  // The time of the run's first frame, from the frame probe; 0 until then.
  int64_t FirstFrame() { return std::atoll(nvtest::ReadFile(frames_ + "/first-frame").c_str()); }
  int64_t WaitFirstFrame(int timeoutMs) {
    const int64_t end = nvtest::MonotonicNs() + int64_t(timeoutMs) * 1000000;
    do {
      if (const int64_t t = FirstFrame()) return t;
      nvtest::SleepMs(10);
    } while (nvtest::MonotonicNs() < end);
    return 0;
  }
  std::string frames_, log_;
  Proc watcher_;
};

TEST_F(MutterIdleRun, TheSaverShowsWhenIdleAndInputEndsIt) {
  constexpr int kIdleSeconds = 2;
  Start(kIdleSeconds);
  ASSERT_TRUE(WaitWatching(20000)) << Log();
  const int64_t input = Input();
  ASSERT_NE(input, 0);
  // mutter counts the idle time from the last input it had.
  const int64_t idleAt = input + int64_t(kIdleSeconds) * 1000000000;
  const int64_t first = WaitFirstFrame(30000);
  ASSERT_NE(first, 0) << Log();
  EXPECT_GT(first, idleAt) << "a run before the idle time";
  std::printf("idle time reached to first frame: %.0f ms\n", double(first - idleAt) / 1e6);
  ASSERT_TRUE(SaverShown(30000)) << Log();
  EXPECT_TRUE(nvtest::Exists(frames_ + "/first-frame-1")) << "one surface drew, not two";
  ASSERT_NE(RunLeft(), "");
  const int64_t input2 = Input();
  ASSERT_NE(input2, 0);
  const int64_t gone = WaitRunGone(10000);
  ASSERT_NE(gone, 0) << "left: " << RunLeft();
  std::printf("input to nothing of the run left: %.0f ms\n", double(gone - input2) / 1e6);
  EXPECT_TRUE(SaverGone(15000)) << Log();
  EXPECT_TRUE(watcher_.Running()) << Log();
  // It watches again, and SIGTERM mid-run leaves nothing.
  std::remove((frames_ + "/first-frame").c_str());
  ASSERT_NE(WaitFirstFrame(30000), 0) << Log();
  ASSERT_TRUE(SaverShown(30000)) << Log();
  ASSERT_NE(RunLeft(), "");
  kill(watcher_.pid(), SIGTERM);
  EXPECT_EQ(watcher_.Wait(10000), 0) << Log();
  EXPECT_EQ(RunLeft(), "");
  EXPECT_TRUE(SaverGone(15000));
}

TEST_F(MutterIdleRun, AnInhibitorKeepsTheSaverAwayUntilItEnds) {
  SessionManager manager;
  ASSERT_TRUE(manager.ready());
  manager.Inhibit(true);
  Start(1);
  ASSERT_TRUE(WaitWatching(20000)) << Log();
  ASSERT_NE(Input(), 0);
  // Asked once the idle time has come, and no run.
  for (int i = 0; i < 1000 && manager.Calls().empty(); ++i) nvtest::SleepMs(20);
  ASSERT_NE(manager.Calls(), "") << Log();
  EXPECT_EQ(WaitFirstFrame(3000), 0) << Log();
  EXPECT_EQ(RunLeft(), "");
  EXPECT_TRUE(SaverGone(5000));
  // Input and another idle time while inhibited: still none.
  ASSERT_NE(Input(), 0);
  EXPECT_EQ(WaitFirstFrame(3000), 0) << Log();
  // The inhibitor ends while the user stays away: the saver comes.
  manager.Inhibit(false);
  EXPECT_NE(WaitFirstFrame(30000), 0) << Log();
  EXPECT_TRUE(SaverShown(30000)) << Log();
  EXPECT_EQ(manager.Calls().find_first_not_of("8\n"), std::string::npos) << manager.Calls();
}

}  // namespace
