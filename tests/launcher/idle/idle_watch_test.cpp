// The watcher's loop against a scripted idle source and a recorded run:
// which runs start and end for each sequence of what the user does.
#include "launcher/idle/idle_watch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using nv::idle::IdleEvent;
using nv::idle::WatchEnd;

// Plays lists of steps to nv::idle::Watch and compares what it did, in order, with an expected
// log. One step spans one turn of the loop: the source's TimeoutMs applies the step's side effect,
// and its Dispatch reports the event and moves on. The scripted source and the recorded run write
// to the same log, so the order between their calls is checked too. Signals and runs that end by
// themselves arrive through real pipes, which the watcher can poll.
enum class Step {
  Idle,              // the source says the idle time has passed
  Active,            // ... that input came
  Lost,              // ... that the session went away
  Noise,             // a wake with nothing to act on
  RunEnds,           // the run ends by itself (a key)
  Signal,            // SIGTERM to the watcher
  Inhibit,           // an inhibitor starts (noticed at the next question)
  Uninhibit,         // it ends, and the source wakes the watcher (its bus)
  UninhibitQuietly,  // it ends with no wake: only the recheck finds it
};

struct Pipe {
  int fd[2] = {-1, -1};
  Pipe() { EXPECT_EQ(pipe2(fd, O_CLOEXEC | O_NONBLOCK), 0); }
  ~Pipe() {
    close(fd[0]);
    close(fd[1]);
  }
  void Raise() const { EXPECT_EQ(write(fd[1], "x", 1), 1); }
  // Reads until the empty pipe gives an error; without O_NONBLOCK the last read would hang.
  void Drain() const {
    char b[16];
    while (read(fd[0], b, sizeof b) > 0) {
    }
  }
};

// Source and run both hold a reference to this, so it must be declared before them and outlive
// them.
struct Script {
  std::vector<Step> steps;
  // Index of the step being played; only Dispatch moves it.
  size_t next = 0;
  std::vector<std::string> log;
  bool inhibited = false;
  bool startFails = false;
  Pipe stop, runEnded;
};

class ScriptedSource : public nv::idle::IdleSource {
 public:
  explicit ScriptedSource(Script& s) : s_(s) {}
  std::string Name() const override { return "scripted"; }
  std::vector<int> Fds() const override { return {}; }
  // Called once before each wait: the next step's effects happen now.
  int TimeoutMs() const override {
    // Past the last step the watcher is told to stop, so a wrong turn ends in a failed check on
    // next and not in an endless loop.
    if (s_.next >= s_.steps.size()) {
      s_.stop.Raise();
      return 0;
    }
    switch (s_.steps[s_.next]) {
      case Step::RunEnds: s_.runEnded.Raise(); break;
      case Step::Signal: s_.stop.Raise(); break;
      case Step::Inhibit: s_.inhibited = true; break;
      case Step::Uninhibit: s_.inhibited = false; break;
      // No timeout from the source and no fd to wake it: only the watcher's own recheck can end
      // this wait.
      case Step::UninhibitQuietly: s_.inhibited = false; return -1;
      default: break;
    }
    return 0;
  }
  void WatchIdle(int64_t ms) override { s_.log.push_back("watch idle " + std::to_string(ms)); }
  void WatchActive() override { s_.log.push_back("watch active"); }
  IdleEvent Dispatch() override {
    if (s_.next >= s_.steps.size()) return IdleEvent::None;
    switch (s_.steps[s_.next++]) {
      case Step::Idle: return IdleEvent::Idle;
      case Step::Active: return IdleEvent::Active;
      case Step::Lost: return IdleEvent::Lost;
      default: return IdleEvent::None;
    }
  }
  // Each question is logged, so the cases also fix when the watcher asks and when it does not.
  bool Inhibited() override {
    s_.log.push_back(s_.inhibited ? "inhibited" : "free");
    return s_.inhibited;
  }

 private:
  Script& s_;
};

class RecordedRun : public nv::idle::RunControl {
 public:
  explicit RecordedRun(Script& s) : s_(s) {}
  bool Start() override {
    s_.log.push_back(s_.startFails ? "start fails" : "start");
    running_ = !s_.startFails;
    return running_;
  }
  // With no run there is no fd to watch; poll skips negative ones.
  int EndedFd() const override { return running_ ? s_.runEnded.fd[0] : -1; }
  void Reap() override {
    s_.log.push_back("reap");
    // Every run of a script shares this pipe: a byte left in it would make the next run look ended
    // at once.
    s_.runEnded.Drain();
    running_ = false;
  }
  void Stop() override {
    // Stopping with no run going leaves no trace in the log, so the cases do not forbid it.
    if (!running_) return;
    s_.log.push_back("stop");
    running_ = false;
  }
  bool running_ = false;

 private:
  Script& s_;
};

struct Case {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> log;
  WatchEnd end = WatchEnd::Stopped;
  bool startFails = false;
};

// The number must match the idleMs set in the tests, since WatchIdle logs the time it is given.
const std::string kIdle = "watch idle 7000";

// The inhibited-then-uninhibited case, traced: Inhibit only sets the flag; Idle makes the watcher
// ask, giving "inhibited" and "watch active"; Noise makes it ask again; Uninhibit wakes it to find
// "free" and start the run with no new Idle; Active stops the run and a full idle time begins
// again.
const Case kCases[] = {
    {"IdleRunsAndInputEndsTheRunThenWatchesAgain",
     {Step::Idle, Step::Active, Step::Idle, Step::Active, Step::Signal},
     {kIdle, "free", "start", "watch active", "stop", kIdle, "free", "start", "watch active",
      "stop", kIdle}},
    {"RunThatEndsByItselfWatchesAgain",
     {Step::Idle, Step::RunEnds, Step::Idle, Step::Signal},
     {kIdle, "free", "start", "watch active", "reap", kIdle, "free", "start", "watch active",
      "stop"}},
    {"SignalMidRunEndsTheRun",
     {Step::Idle, Step::Noise, Step::Signal},
     {kIdle, "free", "start", "watch active", "stop"}},
    {"SignalWhileWaitingStartsNothing", {Step::Noise, Step::Signal}, {kIdle}},
    {"SessionLostMidRunEndsTheRun",
     {Step::Idle, Step::Lost},
     {kIdle, "free", "start", "watch active", "stop"},
     WatchEnd::Lost},
    {"InhibitedThenUninhibitedWhileStillAwayStartsTheRunThen",
     {Step::Inhibit, Step::Idle, Step::Noise, Step::Uninhibit, Step::Active, Step::Signal},
     {kIdle, "inhibited", "watch active", "inhibited", "free", "start", "watch active", "stop",
      kIdle}},
    {"InhibitionThatEndsQuietlyIsFoundByTheRecheck",
     {Step::Inhibit, Step::Idle, Step::UninhibitQuietly, Step::Signal},
     {kIdle, "inhibited", "watch active", "free", "start", "watch active", "stop"}},
    {"InputWhileInhibitedWatchesAFullIdleTimeAgain",
     {Step::Inhibit, Step::Idle, Step::Active, Step::Uninhibit, Step::Idle, Step::Signal},
     {kIdle, "inhibited", "watch active", kIdle, "free", "start", "watch active", "stop"}},
    {"RepeatedIdleOrActiveNoticesStartOneRun",
     {Step::Active, Step::Idle, Step::Idle, Step::Active, Step::Active, Step::Signal},
     {kIdle, "free", "start", "watch active", "stop", kIdle}},
    {"RunThatCannotStartIsTriedAfterAnotherIdleTime",
     {Step::Idle, Step::Idle, Step::Signal},
     {kIdle, "free", "start fails", kIdle, "free", "start fails", kIdle},
     WatchEnd::Stopped,
     true},
};

class WatchLoop : public testing::TestWithParam<Case> {};

TEST_P(WatchLoop, StartsAndEndsRunsAsTheUserComesAndGoes) {
  const Case& c = GetParam();
  Script script;
  script.steps = c.steps;
  script.startFails = c.startFails;
  ScriptedSource source(script);
  RecordedRun run(script);
  nv::idle::WatchOptions options;
  options.idleMs = 7000;
  // Short, so the case with the quiet end waits about 20 ms for its recheck.
  options.inhibitRecheckMs = 20;
  EXPECT_EQ(nv::idle::Watch(source, run, options, script.stop.fd[0]), c.end);
  EXPECT_EQ(script.log, c.log);
  EXPECT_FALSE(run.running_) << "a run was left going";
  // A signal ends the watcher before Dispatch, so its step is not counted: five steps ending in
  // Signal leave next at 4. Lost comes out of Dispatch itself, so two steps ending in Lost leave
  // it at 2.
  EXPECT_EQ(script.next, c.steps.size() - (c.end == WatchEnd::Stopped ? 1 : 0))
      << "the watcher ended before the script did";
}

// The case names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Sequences, WatchLoop, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& i) { return i.param.name; });

// One line a hold, however often it is asked again meanwhile; a new hold
// after input gets its own.
TEST(WatchLoopSays, EachHoldOnceNamingWhoAsked) {
  Script script;
  // The first hold is asked about at Idle and at both Noise steps, yet gives one line; Active ends
  // it, and the second Idle opens another.
  script.steps = {Step::Inhibit, Step::Idle, Step::Noise, Step::Noise,
                  Step::Active,  Step::Idle, Step::Noise, Step::Signal};
  ScriptedSource source(script);
  RecordedRun run(script);
  char* text = nullptr;
  size_t size = 0;
  std::FILE* log = open_memstream(&text, &size);
  ASSERT_NE(log, nullptr);
  nv::idle::WatchOptions options;
  options.idleMs = 7000;
  options.inhibitRecheckMs = 20;
  options.log = log;
  EXPECT_EQ(nv::idle::Watch(source, run, options, script.stop.fd[0]), WatchEnd::Stopped);
  // The stream sets text and size only on a flush or close, so they are read after this.
  std::fclose(log);
  EXPECT_EQ(std::string(text, size),
            "Nivorelle.scr: held back by scripted\nNivorelle.scr: held back by scripted\n");
  // open_memstream allocates the buffer, and closing the stream leaves it to the caller to free.
  std::free(text);
}

}  // namespace
