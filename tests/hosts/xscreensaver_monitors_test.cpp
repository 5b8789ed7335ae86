// Two RandR monitors on one 1600x600 screen: a saver on each, both drawing,
// the music heard once; with AllMonitors= 0 the other monitor stays black.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/hosts/host_world.h"
#include "tests/support/music_support.h"

namespace hosttest {
namespace {

void SplitTheScreen() {
  ASSERT_EQ(nvtest::Sh("xrandr --setmonitor L 800/211x600/158+0+0 screen >/dev/null && "
                       "xrandr --setmonitor R 800/211x600/158+800+0 none >/dev/null"),
            0);
  ASSERT_EQ(nvtest::Sh("test \"$(xrandr --listmonitors | head -n1)\" = 'Monitors: 2'"), 0);
}

TEST(XScreenSaverHost, TwoMonitorsTwoSaversOneSound) {
  ASSERT_NO_FATAL_FAILURE(SplitTheScreen());
  HostWorld host;
  host.OpenSoundServer();
  const std::string music = host.Share(musictest::MakeMp3("tone.mp3", {{440, 20.0}}));
  host.SetSetting("BGM区分", " 2");
  host.SetSetting("BGMﾌｧｲﾙ", music);

  musictest::Recorder rec("host.raw");
  ASSERT_TRUE(rec.Live());
  ASSERT_TRUE(host.Start()) << host.Log();
  ASSERT_EQ(host.Command("-activate"), 0);
  ASSERT_TRUE(host.WaitUntilDrawn(2, {{0, 800}, {800, 1600}})) << host.Log();

  // Both savers run; only one plays.
  int most = 0;
  for (int i = 0; i < 30; ++i) {
    most = std::max(most, musictest::SinkInputs());
    nvtest::SleepMs(100);
  }
  EXPECT_EQ(most, 1);
  rec.Stop();
  const auto windows = musictest::Analyse(rec.path(), 0, 0.5);
  EXPECT_EQ(musictest::Sequence(windows, {440}), std::vector<int>{440})
      << musictest::Show(windows, {440});

  ASSERT_EQ(host.Command("-deactivate"), 0);
  EXPECT_TRUE(host.WaitUntilNoneOfOurs(10000)) << host.Log();
  EXPECT_EQ(musictest::SinkInputs(), 0);
}

TEST(XScreenSaverHost, AllMonitorsZeroLeavesTheOtherMonitorBlack) {
  ASSERT_NO_FATAL_FAILURE(SplitTheScreen());
  HostWorld host;
  host.SetSetting("AllMonitors", " 0");
  ASSERT_TRUE(host.Start()) << host.Log();
  ASSERT_EQ(host.Command("-activate"), 0);
  // Both savers run, the primary monitor shows bills.
  ASSERT_TRUE(host.WaitUntilDrawn(2, {{0, 800}})) << host.Log();
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE("picture " + std::to_string(i));
    const nvtest::Image shot = nvtest::Grab();
    ASSERT_EQ(shot.width, 1600);
    EXPECT_GT(LitShare(shot, 0, 800), 0.002);
    EXPECT_EQ(LitShare(shot, 800, 1600), 0.0);
    nvtest::SleepMs(100);
  }
  ASSERT_EQ(host.Command("-deactivate"), 0);
  EXPECT_TRUE(host.WaitUntilNoneOfOurs(10000)) << host.Log();
}

}  // namespace
}  // namespace hosttest
