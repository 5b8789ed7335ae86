// The run form's steps through services that record what they are asked,
// with the media-control commands the music sends recorded too (nothing is
// played). The end steps end the process, so they run in a child.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/run/run_steps.h"
#include "launcher/core/settings.h"
#include "launcher/music/bgm.h"
#include "launcher/music/bgm_services.h"
#include "platform/contract.h"

namespace {

using namespace nv::launcher;
using Timer = RunServices::Timer;

std::vector<std::string>* mciLog = nullptr;
const char* cdMode = "playing";

// Every command succeeds; the CD's mode and "current track" come from the
// test, an error for the track when cdMode is null.
uint32_t RecordMci(const char* command, char* reply, size_t size) {
  if (mciLog) mciLog->push_back(command);
  std::string answer;
  if (!std::strcmp(command, "status cdaudio mode")) answer = cdMode ? cdMode : "";
  if (!std::strcmp(command, "status cdaudio current track")) {
    if (!cdMode) return 266;
    answer = "1";
  }
  if (reply && size) std::snprintf(reply, size, "%s", answer.c_str());
  return 0;
}
bool MciText(uint32_t, char* text, size_t size) {
  std::snprintf(text, size, "error");
  return true;
}
const bgm::MciServices kRecordingMci{&RecordMci, &MciText};

class RecordingServices : public RunServices {
 public:
  std::vector<std::string> calls;
  bool started = true, alive = true, window = false, musicAllowed = true;
  bool endInPause = false;  // an end request comes during the pause
  int64_t now = 0;
  bool active[4] = {};

  void SavePicture(int index, const std::string& path) override {
    Say("SavePicture " + std::to_string(index) + " " + path);
  }
  bool Pause(int ms) override { return Say("Pause " + std::to_string(ms)), !endInPause; }
  bool StartRenderer() override { return Say("StartRenderer"), started; }
  bool RendererAlive() override { return alive; }
  bool RendererWindowFound() override { return window; }
  void EndRenderer(int graceMs) override { Say("EndRenderer " + std::to_string(graceMs)); }
  void KillRenderer() override {
    Say("KillRenderer");
    // The end steps end the process next: what was heard goes to stderr.
    std::string all;
    for (const std::string& c : calls) all += c + ";";
    std::fprintf(stderr, "calls: %s\n", all.c_str());
  }
  int64_t NowMs() override { return now; }
  void StartTimer(Timer t, int ms) override {
    active[int(t)] = true;
    Say("StartTimer " + std::to_string(int(t)) + " " + std::to_string(ms));
  }
  void StopTimer(Timer t) override {
    active[int(t)] = false;
    Say("StopTimer " + std::to_string(int(t)));
  }
  bool TimerActive(Timer t) override { return active[int(t)]; }
  bool MusicAllowed() override { return Say("MusicAllowed"), musicAllowed; }
  void ShowPointer() override { Say("ShowPointer"); }

 private:
  void Say(const std::string& c) { calls.push_back(c); }
};

class RunStepsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettings();
    mciLog = &mci;
    cdMode = "playing";
    bgm::UseMciServices(&kRecordingMci);
  }
  void TearDown() override {
    bgm::UseMciServices(nullptr);
    mciLog = nullptr;
  }
  std::vector<std::string> mci;
  RecordingServices s;
};

const std::string kFront = HandoverFilePath(nv::kFrontTextureName);
const std::string kBack = HandoverFilePath(nv::kBackTextureName);

TEST_F(RunStepsTest, LoadStepsInOrderForEachMusicChoice) {
  struct Case {
    const char* name;
    int16_t mode;
    const char* file;
    bool allowed;
    std::vector<std::string> after;  // the calls after the renderer's start
    std::vector<std::string> mci;
  };
  const Case cases[] = {
      {"none", 0, "", true, {}, {}},
      {"cd",
       1,
       "",
       true,
       {"MusicAllowed", "StartTimer 2 200"},
       {"open cdaudio", "set cdaudio time format tmsf"}},
      {"mp3_any_case",
       2,
       "/m/Song.Mp3",
       true,
       {"MusicAllowed", "StartTimer 1 1000"},
       {"open \"/m/Song.Mp3\" type MPEGVideo Alias MP3Play", "play MP3Play"}},
      {"neither_wav_nor_mp3", 2, "/m/song.ogg", true, {"MusicAllowed"}, {}},
      {"another_instance_plays", 1, "", false, {"MusicAllowed"}, {}},
  };
  // A hosted run takes the same steps without the pause.
  for (const bool hosted : {false, true}) {
    for (const Case& c : cases) {
      s.calls.clear();
      mci.clear();
      BgmMode = c.mode;
      BgmFile = c.file;
      s.musicAllowed = c.allowed;
      RunSteps steps(s, true);
      if (hosted) steps.SkipPause();
      steps.Load();
      std::vector<std::string> want = {"SavePicture 0 " + kFront, "SavePicture 1 " + kBack};
      if (!hosted) want.push_back("Pause 500");
      want.push_back("StartRenderer");
      want.insert(want.end(), c.after.begin(), c.after.end());
      EXPECT_EQ(s.calls, want) << c.name << (hosted ? " hosted" : "");
      EXPECT_EQ(mci, c.mci) << c.name << (hosted ? " hosted" : "");
    }
  }
}

// An end request during the pause ends the run there: no renderer, no
// music to stop, the pointer back.
TEST_F(RunStepsTest, EndDuringThePauseEndsBeforeTheRendererStarts) {
  for (const int16_t mode : {0, 1, 2}) {
    EXPECT_EXIT(
        {
          BgmMode = mode;
          BgmFile = "/m/a.mp3";
          s.endInPause = true;
          RunSteps steps(s, true);
          steps.Create();
          steps.Load();
        },
        ::testing::ExitedWithCode(0),
        "calls: StartTimer 3 500;SavePicture 0 .*;SavePicture 1 .*;Pause 500;"
        "EndRenderer 2000;ShowPointer;KillRenderer;\n")
        << mode;
  }
}

TEST_F(RunStepsTest, CreateStartsTheLivenessTimerAndThePollEndsTheRun) {
  RunSteps steps(s, false);
  steps.Create();
  EXPECT_EQ(s.calls, std::vector<std::string>{"StartTimer 3 500"});
  s.now = 1000;
  steps.Load();
  // Within the grace a missing window keeps the run; once seen, its end ends it.
  s.now = 1500;
  EXPECT_FALSE(steps.OnLivenessTimer());
  s.window = true;
  s.now = 2000;
  EXPECT_FALSE(steps.OnLivenessTimer());
  EXPECT_TRUE(s.active[int(Timer::Liveness)]);
  s.window = false;
  EXPECT_TRUE(steps.OnLivenessTimer());
  EXPECT_FALSE(s.active[int(Timer::Liveness)]);

  // A renderer that could not start ends the run at the first tick.
  RecordingServices failed;
  failed.started = false;
  RunSteps other(failed, false);
  other.Create();
  other.Load();
  EXPECT_TRUE(other.OnLivenessTimer());
}

TEST_F(RunStepsTest, CdTimerStopsOnceTheDiscGivesUpAndRestartsWhileItPlays) {
  BgmMode = 1;
  RunSteps steps(s, false);
  steps.Load();
  s.active[int(Timer::Cd)] = false;  // as a timer the front end found stopped
  steps.OnCdRepeatTimer();
  EXPECT_TRUE(s.active[int(Timer::Cd)]);
  cdMode = nullptr;  // no disc: the status query fails
  steps.OnCdRepeatTimer();
  EXPECT_FALSE(s.active[int(Timer::Cd)]);
  EXPECT_EQ(s.calls.back(), "StopTimer 2");
}

// The end steps, in a child: the process ends with status 0 after them.
TEST_F(RunStepsTest, EndStepsStopTheMusicShowThePointerAndEnd) {
  EXPECT_EXIT(
      {
        BgmMode = 1;
        RunSteps steps(s, true);
        steps.Load();
        s.calls.clear();
        steps.Unload();
      },
      ::testing::ExitedWithCode(0), "calls: StopTimer 2;ShowPointer;KillRenderer;");
  EXPECT_EXIT(
      {
        BgmMode = 2;
        BgmFile = "/m/a.mp3";
        RunSteps steps(s, false);
        steps.Load();
        s.calls.clear();
        steps.Stop();
      },
      ::testing::ExitedWithCode(0), "calls: EndRenderer 2000;StopTimer 1;KillRenderer;");
  // A CD timer that had stopped itself: the disc is neither stopped nor closed.
  EXPECT_EXIT(
      {
        BgmMode = 1;
        RunSteps steps(s, false);
        steps.Load();
        s.active[int(Timer::Cd)] = false;
        s.calls.clear();
        mci.clear();
        steps.Unload();
      },
      ::testing::ExitedWithCode(0), "calls: KillRenderer;");
}

TEST_F(RunStepsTest, EndStepsLeaveTheMusicOfAnotherInstanceAlone) {
  EXPECT_EXIT(
      {
        BgmMode = 2;
        BgmFile = "/m/a.mp3";
        s.musicAllowed = false;
        RunSteps steps(s, false);
        steps.Load();
        s.calls.clear();
        steps.Unload();
      },
      ::testing::ExitedWithCode(0), "calls: KillRenderer;");
}

}  // namespace
