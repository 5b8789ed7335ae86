// The launcher's decisions: command line, mode, host number, music type and
// the liveness poll's grace rule.
#include <gtest/gtest.h>

#include "launcher/logic.h"

namespace {

TEST(LauncherLogic, ModeFromTheSecondCharacter) {
  const std::pair<QStringList, nv::Mode> cases[] = {
      {{"/S"}, nv::Mode::RunHidePointer},   {{"/s"}, nv::Mode::RunHidePointer},
      {{"-s"}, nv::Mode::RunHidePointer},   {{}, nv::Mode::Run},
      {{"s"}, nv::Mode::End},               {{"/x"}, nv::Mode::End},
      {{"/c"}, nv::Mode::Configure},        {{"/c:1234"}, nv::Mode::Configure},
      {{"/p", "1234"}, nv::Mode::Preview},  {{"/P"}, nv::Mode::Preview},
      {{"", ""}, nv::Mode::End},            {{"/ś"}, nv::Mode::End},
  };
  for (const auto& [args, mode] : cases)
    EXPECT_EQ(nv::ModeFor(nv::CommandText(args)), mode) << args.join(u'|').toStdString();
}

TEST(LauncherLogic, HostWindowNumberFromTheFourthCharacter) {
  const std::pair<QString, uint32_t> cases[] = {
      {"/p 1234", 1234},     {"/p:1234", 1234},  {"/p", 0},          {"/p ", 0},
      {"/p   77x", 77},      {"/p abc", 0},      {"/p 4194305", 4194305},
      {"/p 99999999999", 0},  // does not fit 32 bits: stays 0
      {"/p 12.5", 12},        // halves to even
  };
  for (const auto& [command, n] : cases)
    EXPECT_EQ(nv::HostWindowNumber(command), n) << command.toStdString();
}

TEST(LauncherLogic, MusicFileTypeFromTheLastThreeCharacters) {
  EXPECT_EQ(nv::MusicFileType("/m/song.wav"), "WAV");
  EXPECT_EQ(nv::MusicFileType("/m/Song.Mp3"), "MP3");
  EXPECT_EQ(nv::MusicFileType("/m/song.ogg"), "OGG");
  EXPECT_EQ(nv::MusicFileType("av"), "AV");
  EXPECT_EQ(nv::MusicFileType(""), "");
}

TEST(LauncherLogic, PollWaitsForTheFirstWindowWithinTheGrace) {
  nv::LivenessPoll p;
  p.RendererStarted(0, true);
  EXPECT_FALSE(p.Tick(0, false));      // a tick straight after the load steps
  EXPECT_FALSE(p.Tick(9999, false));
  EXPECT_FALSE(p.Tick(10500, true));   // late but there
  EXPECT_TRUE(p.WindowSeen());
  EXPECT_FALSE(p.Tick(11000, true));
  EXPECT_TRUE(p.Tick(11500, false));   // gone: the run ends
}

TEST(LauncherLogic, PollEndsWhenNothingIsLeftToWaitFor) {
  nv::LivenessPoll never;
  never.RendererStarted(0, true);
  EXPECT_TRUE(never.Tick(10000, false));  // the grace is over

  nv::LivenessPoll failed;
  failed.RendererStarted(0, false);
  EXPECT_TRUE(failed.Tick(0, false));  // could not be started at all

  nv::LivenessPoll died;
  died.RendererStarted(0, true);
  EXPECT_TRUE(died.Tick(500, false, false));  // its process is gone
  nv::LivenessPoll slow;
  slow.RendererStarted(0, true);
  EXPECT_FALSE(slow.Tick(500, false, true));
}

}  // namespace
