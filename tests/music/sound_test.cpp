// Real sound: the music operations play into the private null sink, the
// recording is analysed with sox, and after the stop steps nothing plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include "launcher/music/bgm.h"
#include "launcher/core/settings.h"
#include "platform/codepage.h"
#include "platform/mci.h"
#include "tests/music/music_support.h"

using namespace nv;
using namespace nv::launcher;
using namespace musictest;
using Clock = std::chrono::steady_clock;

namespace {

// Calls tick every periodMs for totalMs, as the run form's timer does.
template <class F>
void Ticks(int periodMs, int totalMs, F tick) {
  auto start = Clock::now();
  auto next = start;
  while (Clock::now() - start < std::chrono::milliseconds(totalMs)) {
    next += std::chrono::milliseconds(periodMs);
    std::this_thread::sleep_until(next);
    tick();
  }
}

// After the stop steps: no stream left, and the last part of the recording silent.
void ExpectSilenceAfterStop(Recorder& rec, const std::vector<int>& tones) {
  EXPECT_EQ(SinkInputs(), 0);
  double stopAt = rec.Seconds();
  nvtest::SleepMs(900);
  rec.Stop();
  // Allow what was already on its way to the sink to drain.
  auto tail = Analyse(rec.path(), stopAt + 0.4, 0.25);
  ASSERT_FALSE(tail.empty());
  for (const Window& w : tail) EXPECT_EQ(Label(w, tones), 0) << Show(tail, tones);
}

bool Contains(const std::vector<int>& seq, const std::vector<int>& part) {
  for (size_t i = 0; i + part.size() <= seq.size(); ++i)
    if (std::equal(part.begin(), part.end(), seq.begin() + long(i))) return true;
  return false;
}

}  // namespace

TEST(Sound, Mp3IsHeardAndRestartedAfterItEnds) {
  const std::vector<int> tones{440, 880};
  BgmFile = MakeMp3("song.mp3", {{440, 1.0}, {880, 1.0}});
  Recorder rec("mp3.raw");
  ASSERT_TRUE(rec.Live());
  double began = rec.Seconds();
  Mp3OpenPlay();
  EXPECT_TRUE(Mp3IsPlaying());
  Ticks(1000, 4500, [] { Mp3RepeatTick(); });
  Mp3StopClose();
  EXPECT_EQ(MciQuery("status MP3Play mode"), "Error:263");
  auto ws = Analyse(rec.path(), began, 0.2);
  EXPECT_TRUE(Contains(Sequence(ws, tones), {440, 880, 440})) << Show(ws, tones);
  ExpectSilenceAfterStop(rec, tones);
}

TEST(Sound, WavLoopsUntilStopped) {
  const std::vector<int> tones{440, 880};
  BgmFile = MakeWav("loop.WAV", {{440, 0.5}, {880, 0.5}});
  Recorder rec("wav.raw");
  ASSERT_TRUE(rec.Live());
  double began = rec.Seconds();
  WavPlayLoop();
  nvtest::SleepMs(3300);
  WavStop();
  auto ws = Analyse(rec.path(), began, 0.125);
  EXPECT_TRUE(Contains(Sequence(ws, tones), {440, 880, 440, 880, 440, 880})) << Show(ws, tones);
  ExpectSilenceAfterStop(rec, tones);
}

TEST(Sound, CdRepeatsItsTrack) {
  const std::vector<int> tones{440, 660, 990};
  musictest::SetSetting("CDDevice", WriteCdImage(nvtest::TmpDir(), tones, 1.0));
  BgmRepeatTrack = 2;
  Recorder rec("cd2.raw");
  ASSERT_TRUE(rec.Live());
  double began = rec.Seconds();
  CdOpen();
  bool keep = true;
  Ticks(200, 3600, [&] {
    if (keep) CdRepeatTick(), keep = CdKeepTicking;
  });
  EXPECT_TRUE(keep);
  CdStopClose();
  auto ws = Analyse(rec.path(), began, 0.2);
  int heard = 0, next = 0;
  for (const Window& w : ws) {
    int l = Label(w, tones);
    EXPECT_NE(l, 440) << Show(ws, tones);  // the first tick jumps before track 1 sounds
    heard += l == 660;
    next += l == 990;
  }
  // Track 2 lasts 1 s; well over that much of it means it came round again.
  // A tick comes every 200 ms, so the start of track 3 may sound briefly.
  EXPECT_GE(heard * 0.2, 2.4) << Show(ws, tones);
  EXPECT_LE(next, 3) << Show(ws, tones);
  ExpectSilenceAfterStop(rec, tones);
}

TEST(Sound, CdPlaysThroughAndStartsAgain) {
  const std::vector<int> tones{440, 660, 990};
  musictest::SetSetting("CDDevice", WriteCdImage(nvtest::TmpDir(), tones, 1.0));
  BgmRepeatTrack = 0;
  Recorder rec("cd0.raw");
  ASSERT_TRUE(rec.Live());
  double began = rec.Seconds();
  CdOpen();
  bool keep = true;
  Ticks(200, 4200, [&] {
    if (keep) CdRepeatTick(), keep = CdKeepTicking;
  });
  EXPECT_TRUE(keep);
  CdStopClose();
  auto ws = Analyse(rec.path(), began, 0.2);
  EXPECT_TRUE(Contains(Sequence(ws, tones), {440, 660, 990, 440})) << Show(ws, tones);
  ExpectSilenceAfterStop(rec, tones);
}

TEST(Sound, NonAsciiNamesReachTheServicesInTheSystemCodePage) {
  std::string dir = nvtest::TmpDir() + "/音楽 ソ表";
  nvtest::Sh("mkdir -p '" + dir + "'");
  std::string mp3 = MakeMp3("曲①.mp3", {{440, 2.0}});
  nvtest::Sh("mv '" + mp3 + "' '" + dir + "/'");
  BgmFile = dir + "/曲①.mp3";
  std::vector<std::pair<std::string, uint32_t>> sent;
  MciSetObserver([&](std::string_view c, uint32_t code) { sent.push_back({std::string(c), code}); });
  Mp3OpenPlay();
  MciSetObserver(nullptr);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].first,
            "open \"" + *Utf8ToCp932(dir + "/曲①.mp3") + "\" type MPEGVideo Alias MP3Play");
  EXPECT_EQ(sent[0].second, 0u);
  EXPECT_EQ(sent[1].first, "play MP3Play");
  EXPECT_TRUE(Mp3IsPlaying());
  Mp3StopClose();

  std::string wav = MakeWav("波①.wav", {{440, 1.0}});
  BgmFile = wav;
  WavPlayLoop();
  EXPECT_EQ(SinkInputs(), 1);
  WavStop();
  EXPECT_EQ(SinkInputs(), 0);
}

TEST(Sound, NameWithADoubleQuoteIsNotOpened) {
  // The quote would end the name early and turn the rest into parameters.
  std::string cue = WriteCdImage(nvtest::TmpDir(), {440}, 1.0);
  BgmFile = cue + "\" type cdaudio alias MP3Play wait \"x.mp3";
  std::vector<std::string> sent;
  MciSetObserver([&](std::string_view c, uint32_t) { sent.emplace_back(c); });
  Mp3OpenPlay();
  Mp3RepeatTick();
  MciSetObserver(nullptr);
  EXPECT_EQ(sent, (std::vector<std::string>{"status MP3Play mode", "stop MP3Play",
                                            "play MP3Play from 0"}));
  EXPECT_EQ(MciQuery("status MP3Play mode"), "Error:263");
  EXPECT_EQ(SinkInputs(), 0);
  Mp3StopClose();
}
