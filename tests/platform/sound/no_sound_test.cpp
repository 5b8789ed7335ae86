// No sound server: nothing plays, nothing crashes, the run's calls go on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "launcher/music/bgm.h"
#include "platform/sound/mci.h"
#include "platform/sound/wave_player.h"
#include "tests/support/music_support.h"

using namespace nv;
using namespace nv::launcher;

namespace {

class NoServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // No server, and none started on demand.
    std::string conf = nvtest::TmpDir() + "/client.conf";
    nvtest::WriteFile(conf, "autospawn = no\n");
    setenv("PULSE_CLIENTCONFIG", conf.c_str(), 1);
    setenv("PULSE_SERVER", ("unix:" + nvtest::TmpDir() + "/no-server").c_str(), 1);
    // A machine with a sound card of its own would still have an output.
    if (nvtest::Exists("/dev/snd")) setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
  }
  void SetUp() override {
    MciSetObserver([this](std::string_view c, uint32_t code) {
      sent.push_back({std::string(c), code});
    });
  }
  void TearDown() override { MciSetObserver(nullptr); }
  std::vector<std::pair<std::string, uint32_t>> sent;
};

}  // namespace

TEST_F(NoServer, WavIsNotPlayed) {
  EXPECT_EQ(WaveOutGetNumDevs(), 0u);
  const std::string wav = musictest::MakeWav("a.wav", {{440, 0.5}});
  WavPlayLoop(wav);
  WavStop();
  EXPECT_FALSE(PlaySound(wav.c_str(), kSndAsync | kSndLoop));
}

TEST_F(NoServer, Mp3OpenFailsAndTheTicksAreHarmless) {
  Mp3OpenPlay(musictest::MakeMp3("a.mp3", {{440, 0.5}}));
  ASSERT_EQ(sent.size(), 1u);  // the open only: no play after a failed open
  EXPECT_EQ(sent[0].second, mci::kErrHardware);
  for (int i = 0; i < 3; ++i) Mp3RepeatTick();
  EXPECT_FALSE(Mp3IsPlaying());
  Mp3StopClose();
}

TEST_F(NoServer, CdCanBeReadButNotHeard) {
  musictest::SetSetting("CDDevice", musictest::WriteCdImage(nvtest::TmpDir(), {440, 660}, 0.5));
  CdOpen();
  EXPECT_TRUE(CdRepeatTick(0));
  EXPECT_EQ(sent.back().first, "play cdaudio");
  EXPECT_EQ(sent.back().second, mci::kErrHardware);
  EXPECT_EQ(MciQuery("status cdaudio mode"), "stopped");
  CdStopClose();
}
