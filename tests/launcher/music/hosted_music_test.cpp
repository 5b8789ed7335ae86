// A host starts one saver per monitor: of two hosted launchers with an MP3
// chosen, one plays and one stays silent, as the null sink records it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/handover.h"
#include "launcher/linux/music_lock.h"
#include "launcher/linux/runtime_folder.h"
#include "tests/support/launcher_support.h"
#include "tests/support/music_support.h"

using namespace musictest;

namespace {

// Whether another process holds the music lock now.
bool LockHeld() {
  const int fd =
      open((nv::launcher::RuntimeFolderPath() + "/" + nv::launcher::kMusicLockName).c_str(),
           O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
  close(fd);
  return held;
}

}  // namespace

TEST(HostedMusic, TwoInstancesOneSound) {
  launchertest::BecomeSubreaper();
  const std::string file = MakeMp3("tone.mp3", {{440, 4.0}});
  SetSetting("Num", " 100");
  SetSetting("BGM区分", " 2");
  SetSetting("BGMﾌｧｲﾙ", file);
  const std::string launcher = launchertest::AppWithFakeRenderer();

  Recorder rec("hosted.raw");
  ASSERT_TRUE(rec.Live());
  const double began = rec.Seconds();
  std::vector<nvtest::Proc> runs;
  for (int i = 0; i < 2; ++i)
    runs.push_back(nvtest::Spawn({launcher, "--root"}, launchertest::FakeEnv(),
                                 nvtest::TmpDir() + "/launcher" + std::to_string(i) + ".log"));
  ASSERT_TRUE(launchertest::WaitForReport("pid", 20000, 2)) << "both renderers start";
  while (rec.Seconds() < began + 3.0) nvtest::SleepMs(50);

  EXPECT_EQ(SinkInputs(), 1) << "one instance opened the sound output";
  EXPECT_TRUE(LockHeld());
  // One stream at the file's level: two would sum to a level of their own.
  const auto during = Analyse(rec.path(), began, 0.25);
  const std::vector<int> tones = {440};
  const auto seq = Sequence(during, tones);
  EXPECT_NE(std::find(seq.begin(), seq.end(), 440), seq.end()) << Show(during, tones);
  double loudest = 0;
  for (const Window& w : during) loudest = std::max(loudest, w.rms);
  std::printf("loudest quarter second: RMS %.3f (one stream at -6 dB: about 0.35)\n", loudest);
  EXPECT_LT(loudest, 0.42) << Show(during, tones);

  for (nvtest::Proc& p : runs) p.Kill(SIGTERM);
  for (nvtest::Proc& p : runs) EXPECT_EQ(p.Wait(10000), 0);
  EXPECT_EQ(SinkInputs(), 0);
  EXPECT_FALSE(LockHeld()) << "the lock goes with its process";
  for (const std::string& pid : launchertest::ReportValues("pid"))
    EXPECT_TRUE(launchertest::WaitGone(std::atoi(pid.c_str()), 3000));
}
