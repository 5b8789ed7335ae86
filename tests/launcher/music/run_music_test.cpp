// The whole /s run with each kind of music: heard while the renderer runs,
// gone once a key has ended the run.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/music_support.h"

using namespace musictest;

namespace {

// The name is more than a label: the test body compares it with "Mp3" and "Wav" to pick the
// source, and any other name gets the CD image.
struct RunCase {
  const char* name;
  int mode;                   // BGM区分
  int repeat;                 // BGMﾘﾋﾟｰﾄ
  std::vector<int> heard;     // tones that must be heard
  std::vector<int> notHeard;  // tones that must not be
};

// gtest finds this through the argument's type and prints the name in its messages instead of the
// struct's bytes.
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class Run : public ::testing::TestWithParam<RunCase> {};

}  // namespace

TEST_P(Run, MusicPlaysDuringTheRunAndStopsWithIt) {
  const RunCase& c = GetParam();
  // Wanted and unwanted tones are looked for together, so that an unwanted one can show up in the
  // sequence.
  std::vector<int> tones = c.heard;
  tones.insert(tones.end(), c.notHeard.begin(), c.notHeard.end());

  std::string file;
  if (std::string(c.name) == "Mp3")
    file = MakeMp3("曲 ソ表.mp3", {{440, 1.5}, {880, 1.5}});
  else if (std::string(c.name) == "Wav")
    file = MakeWav("loop.wav", {{440, 0.5}, {880, 0.5}});
  else
    SetSetting("CDDevice", WriteCdImage(nvtest::TmpDir(), {440, 660, 880}, 1.0));
  SetSetting("Num", " 100");
  SetSetting("BGM区分", " " + std::to_string(c.mode));
  SetSetting("BGMﾘﾋﾟｰﾄ", " " + std::to_string(c.repeat));
  SetSetting("BGMﾌｧｲﾙ", file);

  Recorder rec("run.raw");
  ASSERT_TRUE(rec.Live());
  // Taken before the launcher starts, so the stretch analysed below cannot miss the first tone.
  double began = rec.Seconds();
  nvtest::Proc launcher = nvtest::Spawn({nvtest::LauncherProgram(), "/s"}, {},
                                        nvtest::TmpDir() + "/launcher.log");
  unsigned long w = nvtest::WaitForWindow(nv::kRendererWindowTitle, 30000);
  ASSERT_NE(w, 0u);
  // Music starts right after the renderer; give it three seconds.
  while (rec.Seconds() < began + 4.0) nvtest::SleepMs(50);
  auto during = Analyse(rec.path(), began, 0.25);
  auto seq = Sequence(during, tones);
  for (int f : c.heard)
    EXPECT_NE(std::find(seq.begin(), seq.end(), f), seq.end()) << f << ": " << Show(during, tones);
  for (int f : c.notHeard)
    EXPECT_EQ(std::find(seq.begin(), seq.end(), f), seq.end()) << f << ": " << Show(during, tones);

  EXPECT_EQ(SinkInputs(), 1);  // one output for the whole run

  // Taken before the key is sent, so the delay printed below includes the time xdotool itself
  // needs.
  double keyAt = rec.Seconds();
  nvtest::Sh("xdotool key --window " + std::to_string(w) + " a >/dev/null 2>&1");
  EXPECT_EQ(launcher.Wait(15000), 0);
  double endedAt = rec.Seconds();
  EXPECT_EQ(SinkInputs(), 0);
  while (rec.Seconds() < endedAt + 1.0) nvtest::SleepMs(50);
  rec.Stop();

  // Windows of 0.1 s, finer than the 0.25 s above, give the stop time to a tenth: a last sounding
  // window that starts 0.3 s after the key counts as 0.4 s.
  auto after = Analyse(rec.path(), keyAt, 0.1);
  // Last sounding window after the key, for the log.
  double lastSound = keyAt;
  for (const Window& win : after)
    if (Label(win, tones) != 0) lastSound = win.start + 0.1;
  std::printf("music stopped %.2f s after the key, launcher gone after %.2f s\n", lastSound - keyAt,
              endedAt - keyAt);
  // The recorder ran at least 1.0 s past the launcher's end. The first 0.2 s are excused, which
  // leaves about 0.8 s, or some eight windows, that must be silent.
  for (const Window& win : after) {
    if (win.start < endedAt + 0.2) continue;
    EXPECT_EQ(Label(win, tones), 0) << Show(after, tones);
  }
}

// The CD image holds 440, 660 and 880 in that order. Repeat 2 must give the second tone without
// the first, repeat 0 all three.
INSTANTIATE_TEST_SUITE_P(Music, Run,
                         ::testing::Values(RunCase{"Mp3", 2, 0, {440, 880}, {}},
                                           RunCase{"Wav", 2, 0, {440, 880}, {}},
                                           RunCase{"CdRepeat2", 1, 2, {660}, {440}},
                                           RunCase{"CdThrough", 1, 0, {440, 660, 880}, {}}),
                         [](const auto& info) { return std::string(info.param.name); });
