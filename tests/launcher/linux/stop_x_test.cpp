// --stop with the real launcher under a private X server and a PulseAudio
// null sink: it ends a run of its own through its end steps (renderer
// gone, pointer back, music stopped), and no other process, however it is
// named and whatever stale note names it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "launcher/linux/run_record.h"
#include "launcher/linux/runtime_folder.h"
#include "platform/contract.h"
#include "platform/handover.h"
#include "tests/support/launcher_support.h"
#include "tests/support/music_support.h"
#include "tests/support/nvtest.h"

namespace fs = std::filesystem;

namespace {

using namespace launchertest;
using nv::launcher::ProcessStamp;

nvtest::Outcome Stop() { return nvtest::Run(nvtest::LauncherProgram() + " --stop"); }

std::vector<std::string> Notes() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(nv::launcher::RuntimeFolderPath()))
    if (nv::launcher::RunRecordPid(e.path().filename())) names.push_back(e.path().filename());
  return names;
}

bool WaitForSinkInputs(int n, int timeoutMs) {
  for (int waited = 0; waited <= timeoutMs; waited += 50) {
    if (musictest::SinkInputs() == n) return true;
    nvtest::SleepMs(50);
  }
  return false;
}

// Once pid runs the program named name (it may still be the test's own
// copy just after the fork).
bool WaitForProgram(pid_t pid, const std::string& name) {
  for (int i = 0; i < 500; ++i) {
    ProcessStamp s;
    if (nv::launcher::ReadProcessStamp(pid, &s) && nv::launcher::IsSameProcess(s, name))
      return true;
    nvtest::SleepMs(10);
  }
  return false;
}

TEST(Stop, NothingGoingIsStatusZero) {
  const nvtest::Outcome o = Stop();
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out + o.err, "");
}

TEST(Stop, EndsARunThroughItsEndStepsAndLeavesEveryOtherProcessAlone) {
  BecomeSubreaper();
  musictest::SetSetting("BGM区分", " 2");
  musictest::SetSetting("BGMﾌｧｲﾙ", musictest::MakeWav("tone.wav", {{440, 2.0}}));
  // The run from a copy of the launcher; --stop from the built one.
  nvtest::Proc run = nvtest::Spawn({AppWithFakeRenderer(), "/s"}, ProbedEnv(),
                                   nvtest::TmpDir() + "/run.log");
  ASSERT_TRUE(WaitForReport("pid", 20000)) << "renderer never started";
  ASSERT_TRUE(WaitForSinkInputs(1, 10000)) << "the music never played";
  EXPECT_EQ(ReportValues("pointer"), std::vector<std::string>{"hide"});
  EXPECT_EQ(Notes(), std::vector<std::string>{nv::launcher::RunRecordName(run.pid())});

  // Not ours: a program of the launcher's name with no note, the same with
  // a stale note (its pid was a run's once: another start time, another
  // boot), and another program whose exact process a note names.
  const std::string other = nvtest::TmpDir() + "/other";
  fs::create_directories(other);
  fs::copy_file("/bin/sleep", other + "/" + nv::kLauncherFileName);
  nvtest::Proc unnoted = nvtest::Spawn({other + "/" + nv::kLauncherFileName, "60"});
  nvtest::Proc reused = nvtest::Spawn({other + "/" + nv::kLauncherFileName, "60"});
  nvtest::Proc otherBoot = nvtest::Spawn({other + "/" + nv::kLauncherFileName, "60"});
  nvtest::Proc stranger = nvtest::Spawn({"/bin/sleep", "60"});
  for (nvtest::Proc* p : {&unnoted, &reused, &otherBoot})
    ASSERT_TRUE(WaitForProgram(p->pid(), nv::kLauncherFileName));
  ASSERT_TRUE(WaitForProgram(stranger.pid(), "sleep"));
  auto note = [](pid_t pid, ProcessStamp s) {
    nvtest::WriteFile(nv::launcher::RuntimeFolderPath() + "/" + nv::launcher::RunRecordName(pid),
                      nv::launcher::StampText(s));
  };
  ProcessStamp s;
  ASSERT_TRUE(nv::launcher::ReadProcessStamp(reused.pid(), &s));
  s.startTicks -= 1;
  note(reused.pid(), s);
  ASSERT_TRUE(nv::launcher::ReadProcessStamp(otherBoot.pid(), &s));
  s.bootId = "0f0f0f0f-another-boot";
  note(otherBoot.pid(), s);
  ASSERT_TRUE(nv::launcher::ReadProcessStamp(stranger.pid(), &s));
  note(stranger.pid(), s);
  // A note of a process long gone.
  s.pid = 0x3ffffff0;
  note(s.pid, s);

  const nvtest::Outcome o = Stop();
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  // It returned once the run had ended (its main thread waiting for us to
  // reap it, the kernel ending its last threads, at most a moment more).
  EXPECT_EQ(run.Wait(1000), 0) << nvtest::ReadFile(nvtest::TmpDir() + "/run.log");
  EXPECT_TRUE(WaitGone(FakePid(), 3000));
  EXPECT_EQ(ReportValues("end"), std::vector<std::string>{"SIGTERM"});
  EXPECT_EQ(ReportValues("pointer"), (std::vector<std::string>{"hide", "show"}));
  EXPECT_TRUE(WaitForSinkInputs(0, 5000)) << "the music still plays";
  for (nvtest::Proc* p : {&unnoted, &reused, &otherBoot, &stranger}) EXPECT_TRUE(p->Running());
  EXPECT_TRUE(Notes().empty()) << "stale notes are removed";

  EXPECT_EQ(Stop().status, 0) << "nothing going any more";
}

// What swayidle does when input comes at the very moment of its timeout:
// the run and the stop started together, so that both often start in the
// same clock tick. Every run ends, whichever of the two gets there first.
TEST(Stop, ARunStartedInTheSameInstantAsTheStopEnds) {
  const std::string app = AppWithFakeRenderer();
  const std::string log = nvtest::TmpDir() + "/pair.log";
  // One shell forks both at once, microseconds apart, as swayidle does.
  const std::string pair =
      "\"$0\" /s & run=$!; \"$0\" --stop; stop=$?; wait $run; echo \"stop=$stop\"";
  for (int i = 0; i < 30; ++i) {
    SCOPED_TRACE("pair " + std::to_string(i));
    nvtest::Proc both = nvtest::Spawn({"/bin/sh", "-c", pair, app}, FakeEnv(), log);
    EXPECT_EQ(both.Wait(15000), 0) << "the run goes on\n" << nvtest::ReadFile(log);
    EXPECT_NE(nvtest::ReadFile(log).find("stop=0"), std::string::npos) << nvtest::ReadFile(log);
  }
  EXPECT_TRUE(Notes().empty());
}

// A noted run that does not end (here a shell of the launcher's name that
// ignores SIGTERM): waited for 3 s, said in one line, status 1, its note kept.
TEST(Stop, ARunThatDoesNotEndIsWaitedForBoundedlyAndSaid) {
  const std::string dir = nvtest::TmpDir() + "/stubborn";
  fs::create_directories(dir);
  fs::copy_file("/bin/sh", dir + "/" + nv::kLauncherFileName);
  nvtest::Proc stubborn = nvtest::Spawn({dir + "/" + nv::kLauncherFileName, "-c",
                                         "trap '' TERM; while :; do sleep 1; done"});
  ASSERT_TRUE(WaitForProgram(stubborn.pid(), nv::kLauncherFileName));
  ASSERT_TRUE(nv::launcher::OpenRuntimeFolder().IsOpen());
  ProcessStamp s;
  ASSERT_TRUE(nv::launcher::ReadProcessStamp(stubborn.pid(), &s));
  const std::string note = nv::launcher::RuntimeFolderPath() + "/" +
                           nv::launcher::RunRecordName(stubborn.pid());
  nvtest::WriteFile(note, nv::launcher::StampText(s));

  const int64_t t0 = nvtest::MonotonicNs();
  const nvtest::Outcome o = Stop();
  const int64_t tookMs = (nvtest::MonotonicNs() - t0) / 1000000;
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(nvtest::Lines(o.err), 1) << o.err;
  EXPECT_NE(o.err.find(std::to_string(stubborn.pid())), std::string::npos) << o.err;
  EXPECT_GE(tookMs, 3000) << "gave up before its 3 s";
  EXPECT_TRUE(stubborn.Running());
  EXPECT_TRUE(nvtest::Exists(note));
  stubborn.Kill(SIGKILL);
}

}  // namespace
