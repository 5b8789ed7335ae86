// Real sound: the music operations play into the private null sink, the
// recording is analysed with sox, and after the stop steps nothing plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include "launcher/music/bgm.h"
#include "platform/codepage.h"
#include "platform/sound/mci.h"
#include "tests/support/music_support.h"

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
  const std::string mp3 = MakeMp3("song.mp3", {{440, 1.0}, {880, 1.0}});
  Recorder rec("mp3.raw");
  ASSERT_TRUE(rec.Live());
  double began = rec.Seconds();
  Mp3OpenPlay(mp3);
  EXPECT_TRUE(Mp3IsPlaying());
  Ticks(1000, 4500, [] { Mp3RepeatTick(); });
  Mp3StopClose();
  EXPECT_EQ(MciQuery("status MP3Play mode"), "Error:263");
  auto ws = Analyse(rec.path(), began, 0.2);
  EXPECT_TRUE(Contains(Sequence(ws, tones), {440, 880, 440})) << Show(ws, tones);
  ExpectSilenceAfterStop(rec, tones);
}

TEST(Sound, TheFileAnswersWhatTheMusicAsksAndRefusesTheRest) {
  const std::string mp3 = MakeMp3("answers.mp3", {{440, 2.0}});
  Mp3OpenPlay(mp3);
  ASSERT_TRUE(Mp3IsPlaying());
  const struct {
    std::string command;
    const char* reply;
  } cases[] = {
      {"STATUS mp3play MODE", "playing"},
      {"play MP3Play", ""},  // playing on
      {"play MP3Play from -1", "Error:270"},
      {"play MP3Play from x", "Error:270"},
      {"play MP3Play from 99999999", "Error:282"},
      {"play MP3Play from 0 to 500", "Error:259"},
      {"play MP3Play wait", "Error:259"},
      {"status MP3Play position", "Error:259"},
      {"status MP3Play length", "Error:259"},
      {"status MP3Play current track", "Error:259"},
      {"set MP3Play time format tmsf", "Error:293"},
      {"set MP3Play time format milliseconds", "Error:293"},
      {"stop MP3Play wait", "Error:259"},
      {"close all", "Error:263"},
      {"open \"" + mp3 + "\" type MPEGVideo Alias MP3Play", "Error:289"},
      {"open \"" + mp3 + "\"", "Error:263"},
      {"status MP3Play mode", "playing"},
  };
  for (const auto& c : cases) EXPECT_EQ(MciQuery(c.command), c.reply) << c.command;
  Mp3StopClose();
  EXPECT_EQ(MciQuery("status MP3Play mode"), "Error:263");
  EXPECT_EQ(SinkInputs(), 0);
}

TEST(Sound, WavLoopsUntilStopped) {
  const std::vector<int> tones{440, 880};
  const std::string wav = MakeWav("loop.WAV", {{440, 0.5}, {880, 0.5}});
  Recorder rec("wav.raw");
  ASSERT_TRUE(rec.Live());
  double began = rec.Seconds();
  WavPlayLoop(wav);
  nvtest::SleepMs(3300);
  WavStop();
  auto ws = Analyse(rec.path(), began, 0.125);
  EXPECT_TRUE(Contains(Sequence(ws, tones), {440, 880, 440, 880, 440, 880})) << Show(ws, tones);
  ExpectSilenceAfterStop(rec, tones);
}

// The disc: three 1-second tracks, ticked as the run form's CD timer does.
struct CdCase {
  const char* name = "";
  int16_t repeat = 0;
  int listenMs = 0;
  std::vector<int> inTurn = {};  // heard in this order
  int never = 0;                 // a tone never heard
  int held = 0;                  // a tone heard for at least heldSeconds in all
  double heldSeconds = 0;
  int brief = 0;  // a tone heard in at most briefWindows windows
  int briefWindows = 0;
};

void PrintTo(const CdCase& c, std::ostream* os) { *os << c.name; }

class CdSound : public ::testing::TestWithParam<CdCase> {};

TEST_P(CdSound, TicksKeepTheDiscPlaying) {
  const CdCase& c = GetParam();
  const std::vector<int> tones{440, 660, 990};
  musictest::SetSetting("CDDevice", WriteCdImage(nvtest::TmpDir(), tones, 1.0));
  Recorder rec(std::string("cd_") + c.name + ".raw");
  ASSERT_TRUE(rec.Live());
  double began = rec.Seconds();
  CdOpen();
  bool keep = true;
  Ticks(200, c.listenMs, [&] {
    if (keep) keep = CdRepeatTick(c.repeat);
  });
  EXPECT_TRUE(keep);
  CdStopClose();
  auto ws = Analyse(rec.path(), began, 0.2);
  if (!c.inTurn.empty()) {
    EXPECT_TRUE(Contains(Sequence(ws, tones), c.inTurn)) << Show(ws, tones);
  }
  int held = 0, brief = 0;
  for (const Window& w : ws) {
    int l = Label(w, tones);
    if (c.never) {
      EXPECT_NE(l, c.never) << Show(ws, tones);
    }
    held += c.held && l == c.held;
    brief += c.brief && l == c.brief;
  }
  if (c.held) {
    EXPECT_GE(held * 0.2, c.heldSeconds) << Show(ws, tones);
  }
  if (c.brief) {
    EXPECT_LE(brief, c.briefWindows) << Show(ws, tones);
  }
  ExpectSilenceAfterStop(rec, tones);
}

INSTANTIATE_TEST_SUITE_P(Disc, CdSound,
                         ::testing::Values(
                             // The first tick jumps before track 1 sounds. Track 2 lasts 1 s; well
                             // over that much of it means it came round again. A tick comes every
                             // 200 ms, so the start of track 3 may sound briefly.
                             CdCase{.name = "RepeatsItsTrack",
                                    .repeat = 2,
                                    .listenMs = 3600,
                                    .never = 440,
                                    .held = 660,
                                    .heldSeconds = 2.4,
                                    .brief = 990,
                                    .briefWindows = 3},
                             // Straight through, and from the start again once the disc has ended.
                             CdCase{.name = "PlaysThroughAndStartsAgain",
                                    .listenMs = 4200,
                                    .inTurn = {440, 660, 990, 440}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Sound, NonAsciiNamesReachTheServicesInTheSystemCodePage) {
  std::string dir = nvtest::TmpDir() + "/音楽 ソ表";
  nvtest::Sh("mkdir -p '" + dir + "'");
  std::string mp3 = MakeMp3("曲①.mp3", {{440, 2.0}});
  nvtest::Sh("mv '" + mp3 + "' '" + dir + "/'");
  std::vector<std::pair<std::string, uint32_t>> sent;
  MciSetObserver([&](std::string_view c, uint32_t code) {
    sent.push_back({std::string(c), code});
  });
  Mp3OpenPlay(dir + "/曲①.mp3");
  MciSetObserver(nullptr);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].first,
            "open \"" + *Utf8ToCp932(dir + "/曲①.mp3") + "\" type MPEGVideo Alias MP3Play");
  EXPECT_EQ(sent[0].second, 0u);
  EXPECT_EQ(sent[1].first, "play MP3Play");
  EXPECT_TRUE(Mp3IsPlaying());
  Mp3StopClose();

  std::string wav = MakeWav("波①.wav", {{440, 1.0}});
  WavPlayLoop(wav);
  EXPECT_EQ(SinkInputs(), 1);
  WavStop();
  EXPECT_EQ(SinkInputs(), 0);
}

TEST(Sound, NameWithADoubleQuoteIsNotOpened) {
  // The quote would end the name early and turn the rest into parameters.
  std::string cue = WriteCdImage(nvtest::TmpDir(), {440}, 1.0);
  std::vector<std::string> sent;
  MciSetObserver([&](std::string_view c, uint32_t) { sent.emplace_back(c); });
  Mp3OpenPlay(cue + "\" type cdaudio alias MP3Play wait \"x.mp3");
  Mp3RepeatTick();
  MciSetObserver(nullptr);
  EXPECT_EQ(sent, (std::vector<std::string>{"status MP3Play mode", "stop MP3Play",
                                            "play MP3Play from 0"}));
  EXPECT_EQ(MciQuery("status MP3Play mode"), "Error:263");
  EXPECT_EQ(SinkInputs(), 0);
  Mp3StopClose();
}
