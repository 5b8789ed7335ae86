// The renderer as a child: started without a shell, its streams, ending on
// request with SIGKILL for one that will not go, and gone with its parent.
#include "launcher/linux/renderer_process.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>

#include "tests/support/nvtest.h"

namespace {

using nv::launcher::RendererProcess;
using Clock = std::chrono::steady_clock;

int ElapsedMs(Clock::time_point since) {
  return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

bool EventuallyDead(RendererProcess& p, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 10) {
    if (!p.Alive()) return true;
    nvtest::SleepMs(10);
  }
  return false;
}

TEST(RendererProcess, StartsTheProgramWithItsArgumentsAndOurErrorStream) {
  const std::string out = nvtest::TmpDir() + "/streams.txt";
  RendererProcess p;
  // $$ is the shell itself, so the links are the streams it was given.
  ASSERT_TRUE(p.Start("/bin/sh", {"-c",
                                  "s=\"$(readlink /proc/$$/fd/0) $(readlink /proc/$$/fd/1) "
                                  "$(readlink /proc/$$/fd/2)\"; echo \"$0 $1 $s\" > \"$2\"",
                                  "--window-id", "0x2a", out}));
  ASSERT_TRUE(EventuallyDead(p, 10000));
  char ours[512] = {0};
  ASSERT_GT(readlink("/proc/self/fd/2", ours, sizeof ours - 1), 0);
  const std::string line = nvtest::ReadFile(out);
  EXPECT_EQ(line.rfind("--window-id 0x2a /dev/null pipe:", 0), 0u) << line;
  EXPECT_NE(line.find("] " + std::string(ours) + "\n"), std::string::npos) << line;
}

// A renderer that ended its run by a key closes its stdout and lives on
// until the key is released: the run is over then, and End asks no more.
TEST(RendererProcess, ItsRunIsOverWhenItClosesItsStdout) {
  RendererProcess p;
  ASSERT_TRUE(p.Start("/bin/sh", {"-c", "echo chatter; sleep 0.3; exec >&-; sleep 1.5"}));
  EXPECT_FALSE(p.RunOver());
  bool over = false;
  for (int i = 0; i < 500 && !over; ++i) {
    over = p.RunOver();
    if (!over) nvtest::SleepMs(10);
  }
  ASSERT_TRUE(over);
  EXPECT_TRUE(p.Alive());
  EXPECT_TRUE(p.WaitEnd(10000));
  EXPECT_FALSE(p.Alive());

  // Asked to end, it closes its stdout and lingers: End returns then.
  RendererProcess q;
  ASSERT_TRUE(q.Start("/bin/sh", {"-c", "trap 'exec >&-; sleep 1; exit 0' TERM; "
                                        "while :; do sleep 0.05; done"}));
  nvtest::SleepMs(200);
  const auto began = Clock::now();
  EXPECT_TRUE(q.End(5000));
  EXPECT_LT(ElapsedMs(began), 900);
  EXPECT_TRUE(q.Alive());
  EXPECT_TRUE(q.WaitEnd(10000));
}

TEST(RendererProcess, ProgramThatCannotRunIsNotStarted) {
  const std::string text = nvtest::TmpDir() + "/not-a-program";
  nvtest::WriteFile(text, "no program\n");
  chmod(text.c_str(), 0755);
  for (const std::string& program : {std::string("/nonexistent/Nivorelle.dll"), text}) {
    RendererProcess p;
    EXPECT_FALSE(p.Start(program, {})) << program;
    EXPECT_FALSE(p.Alive());
  }
}

TEST(RendererProcess, EndIsSigtermAndSigkillAfterTheGrace) {
  struct Case {
    const char* script;
    bool termEnough;
  };
  for (const Case& c :
       {Case{"exec sleep 30", true},
        // Ignores SIGTERM, and says when it is ready to.
        Case{"trap '' TERM; echo ready > \"$0\"; while :; do sleep 0.05; done", false}}) {
    const std::string ready = nvtest::TmpDir() + "/ready";
    unlink(ready.c_str());
    RendererProcess p;
    ASSERT_TRUE(p.Start("/bin/sh", {"-c", c.script, ready}));
    if (!c.termEnough)
      for (int i = 0; i < 500 && !nvtest::Exists(ready); ++i) nvtest::SleepMs(10);
    const pid_t pid = p.pid();
    const auto began = Clock::now();
    EXPECT_EQ(p.End(600), c.termEnough) << c.script;
    const int ms = ElapsedMs(began);
    if (c.termEnough)
      EXPECT_LT(ms, 600) << c.script;
    else
      EXPECT_GE(ms, 590) << c.script;
    EXPECT_FALSE(p.Alive());
    EXPECT_NE(kill(pid, 0), 0) << "reaped, not left a zombie";
  }
}

TEST(RendererProcess, KillEndsAtOnceAndIsHarmlessWhenGone) {
  RendererProcess p;
  ASSERT_TRUE(p.Start("/bin/sh", {"-c", "trap '' TERM; while :; do sleep 0.05; done"}));
  const pid_t pid = p.pid();
  p.Kill();
  EXPECT_FALSE(p.Alive());
  EXPECT_NE(kill(pid, 0), 0);
  p.Kill();
  EXPECT_TRUE(p.End(100));
}

TEST(RendererProcess, ChildGetsSigtermWhenItsParentIsKilled) {
  // The orphan comes to us, so we can see how it ended.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  int pipefd[2];
  ASSERT_EQ(pipe(pipefd), 0);
  const pid_t parent = fork();
  ASSERT_GE(parent, 0);
  if (parent == 0) {
    RendererProcess p;
    pid_t child = p.Start("/bin/sleep", {"30"}) ? p.pid() : 0;
    [[maybe_unused]] ssize_t n = write(pipefd[1], &child, sizeof child);
    for (;;) pause();
  }
  pid_t child = 0;
  ASSERT_EQ(read(pipefd[0], &child, sizeof child), ssize_t(sizeof child));
  ASSERT_GT(child, 0);
  kill(parent, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(parent, &status, 0), parent);
  bool reaped = false;
  for (int i = 0; i < 500 && !reaped; ++i) {
    reaped = waitpid(child, &status, WNOHANG) == child;
    if (!reaped) nvtest::SleepMs(10);
  }
  if (!reaped) kill(child, SIGKILL);
  ASSERT_TRUE(reaped) << "the child outlived its parent";
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  prctl(PR_SET_CHILD_SUBREAPER, 0);
}

}  // namespace
