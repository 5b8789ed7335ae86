// The music players with a sound server there: a FIFO (or a CD image that
// names one) in place of the music is refused at once, before the mixer or
// libcdio could block on it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/handover.h"
#include "platform/sound/mci.h"
#include "platform/sound/wave_player.h"
#include "tests/support/music_support.h"
#include "tests/support/nvtest.h"

namespace fs = std::filesystem;

namespace {

std::string Fifo(const std::string& name) {
  const std::string path = nvtest::TmpDir() + "/" + name;
  mkfifo(path.c_str(), 0600);
  return path;
}

uint32_t Mci(const std::string& command) { return nv::MciSendString(command.c_str(), nullptr, 0); }

}  // namespace

TEST(SoundFiles, AFifoNeverReachesTheMixerOrLibcdio) {
  alarm(30);  // a blocked open would hang here
  // Against a real file first: these paths do reach the sound output.
  const std::string wav = musictest::MakeWav("tone.wav", {{440, 0.5}});
  ASSERT_TRUE(nv::PlaySound(wav.c_str(), nv::kSndAsync));
  nv::PlaySound(nullptr, 0);
  ASSERT_EQ(Mci("open \"" + wav + "\" type MPEGVideo alias ok"), 0u);
  Mci("close ok");

  EXPECT_FALSE(nv::PlaySound(Fifo("loop.wav").c_str(), nv::kSndAsync | nv::kSndLoop));
  EXPECT_NE(Mci("open \"" + Fifo("song.mp3") + "\" type MPEGVideo alias MP3Play"), 0u);
  EXPECT_NE(Mci("open \"" + Fifo("song2.wav") + "\" type MPEGVideo alias W"), 0u);

  // The CD: a FIFO as the drive, and a cue sheet whose data file is one.
  const std::string disc = nvtest::TmpDir() + "/disc";
  fs::create_directories(disc);
  const std::string cue = musictest::WriteCdImage(disc, {440}, 1.0);
  musictest::SetSetting("CDDevice", cue);
  ASSERT_EQ(Mci("open cdaudio"), 0u) << "the image itself opens";
  Mci("close cdaudio");
  fs::remove(disc + "/disc.bin");
  mkfifo((disc + "/disc.bin").c_str(), 0600);
  EXPECT_NE(Mci("open cdaudio"), 0u) << "cue sheet naming a FIFO";
  // A .bin opened through the cue sheet beside it, which is a FIFO.
  nvtest::WriteFile(disc + "/b.bin", std::string(2352 * 75, '\0'));
  mkfifo((disc + "/b.cue").c_str(), 0600);
  musictest::SetSetting("CDDevice", disc + "/b.bin");
  EXPECT_NE(Mci("open cdaudio"), 0u) << "cue sheet beside a .bin is a FIFO";
  nvtest::WriteFile(disc + "/t.toc", "CD_DA\nTRACK AUDIO\nAUDIOFILE \"disc.bin\" 0\n");
  musictest::SetSetting("CDDevice", disc + "/t.toc");
  EXPECT_NE(Mci("open cdaudio"), 0u) << "table of contents naming a FIFO";
  musictest::SetSetting("CDDevice", Fifo("sr1"));
  EXPECT_NE(Mci("open cdaudio"), 0u) << "FIFO as the drive";
  alarm(0);
}
