// The audio-CD device on a real BIN/CUE image read by libcdio, and
// CdRepeatTick's decisions driven through the real interpreter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/music/bgm.h"
#include "platform/sound/mci.h"
#include "tests/support/music_support.h"

using namespace nv;
using namespace nv::launcher;

namespace {

// Three 2-second tracks.
class Disc : public ::testing::Test {
 protected:
  // Each test gets its own image, and the setting has to name it before CdOpen is called.
  void SetUp() override {
    cue_ = musictest::WriteCdImage(nvtest::TmpDir(), {440, 660, 990}, 2.0);
    musictest::SetSetting("CDDevice", cue_);
  }
  // The tests' observers write to a local vector that is gone by now, so the observer is cleared
  // before CdStopClose can send anything.
  void TearDown() override {
    MciSetObserver(nullptr);
    CdStopClose();
  }
  // Polls a status query until it answers want.
  bool Await(const std::string& query, const std::string& want, int ms = 8000) {
    // Makes ms / 20 rounds, 400 for the default, with the time of the queries on top. An ms under
    // 20 asks nothing and returns false.
    for (int i = 0; i < ms / 20; ++i) {
      if (MciQuery(query) == want) return true;
      nvtest::SleepMs(20);
    }
    return false;
  }
  std::string cue_;
};

}  // namespace

TEST_F(Disc, TracksAndPositions) {
  CdOpen();
  EXPECT_EQ(MciQuery("status cdaudio number of tracks"), "3");
  EXPECT_EQ(MciQuery("status cdaudio current track"), "1");
  EXPECT_EQ(MciQuery("status cdaudio mode"), "stopped");
  // Positions read track:minute:second:frame and count from the start of their own track, so track
  // 3 begins at 03:00:00:00 although 4 seconds of music lie before it.
  EXPECT_EQ(MciQuery("status cdaudio position track 1"), "01:00:00:00");
  EXPECT_EQ(MciQuery("status cdaudio position track 3"), "03:00:00:00");
  EXPECT_EQ(MciQuery("status cdaudio position track 4"), "Error:282");
  EXPECT_EQ(MciQuery("status cdaudio position track -1"), "Error:282");
  EXPECT_EQ(MciQuery("status cdaudio position track 0"), "Error:282");
  // The upper-case spelling must be taken as well; a set that succeeds answers with empty text.
  EXPECT_EQ(MciQuery("SET CDAUDIO TIME FORMAT TMSF"), "");

  // CdOpen has already opened the device, so a second open is refused.
  EXPECT_EQ(MciQuery("open cdaudio"), "Error:265");
  // This is the command that results when the answer of a failed position query is pasted into a
  // play. It is no position at all, hence a different error from the well-formed positions past
  // the end that follow.
  EXPECT_EQ(MciQuery("play cdaudio from Error:282"), "Error:270");
  EXPECT_EQ(MciQuery("play cdaudio from 03:00:02:00"), "Error:282") << "the lead-out";
  EXPECT_EQ(MciQuery("play cdaudio from 04"), "Error:282");

  // What background music never sends is refused, on an open disc too.
  for (const char* unsent :
       {"status cdaudio length", "status cdaudio length track 2", "status cdaudio position",
        "status cdaudio media present", "status cdaudio ready", "status cdaudio time format",
        "status cdaudio mode wait", "play cdaudio from 02 to 03", "play cdaudio to 03",
        "play cdaudio wait", "play cdaudio notify", "stop cdaudio wait", "close cdaudio wait"})
    EXPECT_EQ(MciQuery(unsent), "Error:259") << unsent;
  EXPECT_EQ(MciQuery("set cdaudio time format msf"), "Error:293");
  EXPECT_EQ(MciQuery("set cdaudio time format milliseconds"), "Error:293");
  EXPECT_EQ(MciQuery("status cdaudio mode"), "stopped") << "nothing of that played";

  // The answer "stopped" needs 8 bytes with its terminator and the buffer has 4. An overflow must
  // leave the caller's text as it was, not cut the answer short.
  char small[4] = "abc";
  EXPECT_EQ(MciSendString("status cdaudio mode", small, sizeof small), mci::kErrParamOverflow);
  EXPECT_STREQ(small, "abc");
}

TEST_F(Disc, PlayStopAndPlayOnToTheEnd) {
  CdOpen();
  std::string out;
  ASSERT_EQ(MciPlay("cdaudio", "02:00:00:00", ""), 0);
  EXPECT_EQ(MciQuery("status cdaudio current track"), "2");
  EXPECT_EQ(MciQuery("status cdaudio mode"), "playing");
  ASSERT_EQ(MciCommand("stop cdaudio", out), 0) << out;
  EXPECT_EQ(MciQuery("status cdaudio mode"), "stopped");
  EXPECT_EQ(MciQuery("status cdaudio current track"), "2") << "a stop keeps the place";
  // A plain play goes on from there.
  ASSERT_EQ(MciPlay("cdaudio", "", ""), 0);
  EXPECT_EQ(MciQuery("status cdaudio current track"), "2");

  // Through the last track to the lead-out: the current track stays 3.
  ASSERT_EQ(MciPlay("cdaudio", "03:00:01:50", ""), 0);
  EXPECT_EQ(MciQuery("status cdaudio mode"), "playing");
  // The play began at second 1, frame 50 of a 2-second track. At 75 frames a second that leaves
  // 25, a third of a second, so the end comes well inside Await's limit.
  ASSERT_TRUE(Await("status cdaudio mode", "stopped"));
  EXPECT_EQ(MciQuery("status cdaudio current track"), "3");
  // "play" after the end starts the disc again.
  ASSERT_EQ(MciPlay("cdaudio", "", ""), 0);
  EXPECT_EQ(MciQuery("status cdaudio current track"), "1");
}

TEST_F(Disc, CdDeviceSettingThatNamesNothing) {
  // Replaces the setting made in SetUp, and must come before CdOpen. The failed open shows only in
  // the next query and in the tick, which returns false here.
  musictest::SetSetting("CDDevice", nvtest::TmpDir() + "/missing.cue");
  CdOpen();
  EXPECT_EQ(MciQuery("status cdaudio mode"), "Error:263");
  EXPECT_FALSE(CdRepeatTick(0));
}

// --- CdRepeatTick ------------------------------------------------------------

struct TickCase {
  const char* name;
  // 0 for no repeat, otherwise the number of the track to be kept playing.
  int repeat;
  std::vector<std::string> setup;  // commands before the tick
  bool waitForStop;                // let the setup's play run out first
  std::vector<std::string> after;  // sent after the three status queries
  const char* trackAfter;          // current track once the tick is done
};

// GoogleTest finds this by the argument's type and prints the case by name; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const TickCase& c, std::ostream* os) { *os << c.name; }

// Disc is already a ::testing::Test, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class Tick : public Disc, public ::testing::WithParamInterface<TickCase> {};

TEST_P(Tick, SendsWhatTheDiscNeeds) {
  const TickCase& c = GetParam();
  CdOpen();
  for (const std::string& cmd : c.setup) {
    std::string out;
    ASSERT_EQ(MciCommand(cmd, out), 0) << cmd << ": " << out;
  }
  // The case that waits starts at frame 60 of the track's last second, so 15 frames, a fifth of a
  // second, are left to play.
  if (c.waitForStop) {
    ASSERT_TRUE(Await("status cdaudio mode", "stopped"));
  }

  std::vector<std::string> sent;
  // Set only after the setup commands, so that sent holds nothing but the tick's own, and taken
  // off again before the queries below, which would be recorded too. The text is copied, since a
  // string_view does not keep it alive.
  MciSetObserver([&](std::string_view s, uint32_t) { sent.emplace_back(s); });
  const bool keep = CdRepeatTick(int16_t(c.repeat));
  MciSetObserver(nullptr);

  EXPECT_TRUE(keep);
  // The three queries come first in each case, whatever the disc is doing. Comparing the whole
  // list also shows that nothing more was sent, as when the right track is already playing.
  std::vector<std::string> want{"status cdaudio current track", "status cdaudio number of tracks",
                                "status cdaudio mode"};
  want.insert(want.end(), c.after.begin(), c.after.end());
  EXPECT_EQ(sent, want);
  EXPECT_EQ(MciQuery("status cdaudio current track"), c.trackAfter);
  EXPECT_EQ(MciQuery("status cdaudio mode"), "playing");
}

// In RepeatMovedOn, track 3 plays while 2 is to repeat: the tick asks for the position of track 2,
// gets 02:00:00:00 and plays from there. Being on the right track is not enough, as a stopped disc
// is started again. The names become part of the test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, Tick,
    ::testing::Values(TickCase{"NoRepeatStopped", 0, {}, false, {"play cdaudio"}, "1"},
                      TickCase{"NoRepeatPlaying", 0, {"play cdaudio from 02"}, false, {}, "2"},
                      TickCase{"RepeatOnItsTrack", 2, {"play cdaudio from 02"}, false, {}, "2"},
                      TickCase{"RepeatMovedOn",
                               2,
                               {"play cdaudio from 03"},
                               false,
                               {"status cdaudio position track 2", "play cdaudio from 02:00:00:00"},
                               "2"},
                      TickCase{"RepeatStoppedOnItsTrack",
                               2,
                               {"play cdaudio from 02", "stop cdaudio"},
                               false,
                               {"status cdaudio position track 2", "play cdaudio from 02:00:00:00"},
                               "2"},
                      TickCase{"RepeatLastTrackAfterTheEnd",
                               3,
                               {"play cdaudio from 03:00:01:60"},
                               true,
                               {"status cdaudio position track 3", "play cdaudio from 03:00:00:00"},
                               "3"},
                      TickCase{"FirstTickJumps",
                               3,
                               {},
                               false,
                               {"status cdaudio position track 3", "play cdaudio from 03:00:00:00"},
                               "3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Disc, RepeatTrackTheDiscLacksKeepsTrying) {
  CdOpen();
  std::vector<std::string> sent;
  MciSetObserver([&](std::string_view s, uint32_t) { sent.emplace_back(s); });
  // The disc has three tracks, so the position query for 7 fails and its error text ends up in the
  // play command, which is refused. The tick still returns true, unlike with a disc that could not
  // be opened.
  const bool keep = CdRepeatTick(7);
  MciSetObserver(nullptr);
  EXPECT_TRUE(keep);
  // Three status queries, the position query and the play. This has to be an ASSERT, because
  // sent[4] would read past the end of a shorter list.
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[4], "play cdaudio from Error:282");
  EXPECT_EQ(MciQuery("status cdaudio mode"), "stopped");
}
