// The renderer's display logic without X or GL: the display keys, monitor
// rectangles to viewports, aspect, and frame pacing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "renderer/scene/display_options.h"
#include "renderer/scene/monitors.h"
#include "renderer/scene/pacing.h"

namespace nv::renderer {
namespace {

TEST(DisplayOptions, KeysAsTheProfileReadsThem) {
  struct {
    const char* file;
    bool all, keep;
    int maxFps;
  } cases[] = {
      {"", true, false, -1},
      {"[Section]\r\nNum= 2000\r\n", true, false, -1},
      {"[Section]\r\nAllMonitors= 0\r\nKeepAspect= 1\r\nMaxFps= 10\r\n", false, true, 10},
      {"[section]\nallmonitors=0\nkeepaspect=2\nmaxfps=0\n", false, true, 0},
      {"[Section]\r\nAllMonitors= 1\r\nKeepAspect= 0\r\nMaxFps= 144\r\n", true, false, 144},
      // A leading number only; a negative rate counts as none.
      {"[Section]\r\nMaxFps= 30fps\r\nAllMonitors= no\r\n", false, false, 30},
      {"[Section]\r\nMaxFps= -5\r\n", true, false, -1},
      // Behind a UTF-8 mark, as editors save the file.
      {"\xEF\xBB\xBF[Section]\r\nAllMonitors= 0\r\nKeepAspect= 1\r\nMaxFps= 10\r\n", false, true, 10},
      // Keys of another section do not count.
      {"[Other]\r\nAllMonitors= 0\r\nMaxFps= 5\r\n[Section]\r\nNum= 100\r\n", true, false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const DisplayOptions o = ReadDisplayOptions(c.file);
    EXPECT_EQ(o.allMonitors, c.all);
    EXPECT_EQ(o.keepAspect, c.keep);
    EXPECT_EQ(o.maxFps, c.maxFps);
  }
}

// The command line's overrides over what the file gave, for every file
// value they meet: each one replaces its key, the others keep the file's.
TEST(DisplayOptions, CommandLineOverridesTheFilesValues) {
  using Args = std::vector<std::string>;
  struct {
    Args args;
    const char* file;
    int bills;
    bool all, keep;
    int maxFps;
  } cases[] = {
      {{}, "[Section]\r\nNum= 4000\r\nAllMonitors= 1\r\nMaxFps= 60\r\n", 4000, true, false, 60},
      {{"--window-id", "0x400001", "--count", "300", "--max-fps", "20", "--primary-only",
        "--keep-aspect"},
       "[Section]\r\nNum= 4000\r\nAllMonitors= 1\r\nKeepAspect= 0\r\nMaxFps= 60\r\n",
       300,
       false,
       true,
       20},
      // Over absent keys, and the hosted default of no MaxFps.
      {{"-count=5000", "-max-fps=0"}, "", 5000, true, false, 0},
      {{"--count", "100"}, "[Section]\r\nAllMonitors= 0\r\nKeepAspect= 1\r\n", 100, false, true, -1},
      // A flag cannot turn a file's 0 / 1 the other way: there is none for it.
      {{"--keep-aspect"}, "[Section]\r\nAllMonitors= 0\r\nMaxFps= 5\r\n", 2000, false, true, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args) + " over " + c.file);
    const RendererLine line = ParseRendererLine(c.args);
    ASSERT_EQ(line.error, "");
    int bills = 2000;  // the file's Num, as InitScene reads it
    if (const auto at = std::string_view(c.file).find("Num= "); at != std::string_view::npos)
      bills = std::atoi(c.file + at + 5);
    DisplayOptions o = ReadDisplayOptions(c.file);
    ApplyOverrides(line.overrides, bills, o);
    EXPECT_EQ(bills, c.bills);
    EXPECT_EQ(o.allMonitors, c.all);
    EXPECT_EQ(o.keepAspect, c.keep);
    EXPECT_EQ(o.maxFps, c.maxFps);
  }
}

TEST(DisplayOptions, RendererLineWindowHelpAndUnusableValues) {
  using Args = std::vector<std::string>;
  const RendererLine hosted = ParseRendererLine({"-display", ":5", "--window-id", "0x2a", "-fps"});
  EXPECT_EQ(hosted.windowArg, "0x2a");
  EXPECT_FALSE(hosted.help);
  EXPECT_FALSE(hosted.overrides.count || hosted.overrides.maxFps);
  EXPECT_EQ(ParseRendererLine({"-window-id=0x2a"}).windowArg, "0x2a");
  EXPECT_TRUE(ParseRendererLine({"--count", "7", "-h"}).help);
  struct {
    Args args;
    const char* says;
  } bad[] = {
      {{"--window-id"}, "Nivorelle.dll: --window-id needs a window id"},
      {{"--count"}, "Nivorelle.dll: --count needs a number"},
      {{"-max-fps"}, "Nivorelle.dll: -max-fps needs a number"},
      {{"--count", "99"}, "Nivorelle.dll: --count takes 100 to 5000, not \"99\""},
      {{"--count=5001"}, "Nivorelle.dll: --count takes 100 to 5000, not \"5001\""},
      {{"--count", "3e2"}, "Nivorelle.dll: --count takes 100 to 5000, not \"3e2\""},
      {{"--max-fps", "-1"}, "Nivorelle.dll: --max-fps takes 0 to 1000, not \"-1\""},
      {{"--max-fps", "1001"}, "Nivorelle.dll: --max-fps takes 0 to 1000, not \"1001\""},
      // One line whatever the value holds.
      {{"--count", "1\n2"}, "Nivorelle.dll: --count takes 100 to 5000, not \"1\\x0A2\""},
      {{"--max-fps=\r\x7f"}, "Nivorelle.dll: --max-fps takes 0 to 1000, not \"\\x0D\\x7F\""},
      // The first fault is the one said.
      {{"--max-fps", "x", "--count", "1"}, "Nivorelle.dll: --max-fps takes 0 to 1000, not \"x\""},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(ParseRendererLine(c.args).error, c.says);
  }
}

TEST(Monitors, ViewportsCountRowsFromTheBottom) {
  const Rect window{0, 0, 1600, 900};
  struct {
    Rect monitor;
    Viewport want;
  } cases[] = {
      {{0, 0, 800, 600}, {0, 300, 800, 600}},      // top left, shorter than the window
      {{800, 300, 800, 600}, {800, 0, 800, 600}},  // bottom right
      {{0, 0, 1600, 900}, {0, 0, 1600, 900}},
      {{1500, 800, 400, 400}, {1500, 0, 100, 100}},  // cut at the window's edge
      {{1600, 0, 800, 600}, {0, 0, 0, 0}},           // beside it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.monitor.x << "," << c.monitor.y);
    EXPECT_EQ(ViewportOf(c.monitor, window), c.want);
  }
  // A window that does not start at the origin.
  EXPECT_EQ(ViewportOf({1000, 100, 600, 400}, {1000, 100, 600, 500}), (Viewport{0, 100, 600, 400}));
}

TEST(Monitors, SceneViewportsEveryMonitorOrThePrimaryOnly) {
  const std::vector<Monitor> side = {{{0, 0, 800, 600}, false}, {{800, 0, 800, 600}, false}};
  const Rect window{0, 0, 1600, 600};
  EXPECT_EQ(SceneViewports(side, window, true),
            (std::vector<Viewport>{{0, 0, 800, 600}, {800, 0, 800, 600}}));
  // No monitor flagged primary: the first one is.
  EXPECT_EQ(SceneViewports(side, window, false), (std::vector<Viewport>{{0, 0, 800, 600}}));
  std::vector<Monitor> flagged = side;
  flagged[1].primary = true;
  EXPECT_EQ(PrimaryMonitor(flagged), 1);
  EXPECT_EQ(SceneViewports(flagged, window, false), (std::vector<Viewport>{{800, 0, 800, 600}}));
  // A monitor the window does not reach gets no viewport.
  EXPECT_EQ(SceneViewports(side, {0, 0, 800, 600}, true), (std::vector<Viewport>{{0, 0, 800, 600}}));
  EXPECT_EQ(PrimaryMonitor({}), -1);
}

TEST(DisplayOptions, HostedRunsAtMostThirtyUnlessMaxFpsSays) {
  struct {
    const char* file;
    int maxFps;
  } cases[] = {
      {"[Section]\r\nNum= 2000\r\n", 30},  {"[Section]\r\nMaxFps= -5\r\n", 30},
      {"[Section]\r\nMaxFps= 0\r\n", 0},   {"[Section]\r\nMaxFps= 60\r\n", 60},
      {"[Section]\r\nMaxFps= 10\r\n", 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const DisplayOptions own = ReadDisplayOptions(c.file);
    const DisplayOptions hosted = HostedOptions(own);
    EXPECT_EQ(hosted.maxFps, c.maxFps);
    EXPECT_EQ(hosted.allMonitors, own.allMonitors);
    EXPECT_EQ(hosted.keepAspect, own.keepAspect);
  }
  // The own window keeps the refresh rate.
  EXPECT_DOUBLE_EQ(TargetFps(ReadDisplayOptions(""), 75.0), 75.0);
  EXPECT_DOUBLE_EQ(TargetFps(HostedOptions(ReadDisplayOptions("")), 75.0), 30.0);
}

TEST(Monitors, HostWindowsSplitOnlyWhereTheyCoverAMonitorOrMeetSeveral) {
  const std::vector<Monitor> two = {{{0, 0, 800, 600}, true}, {{800, 0, 800, 600}, false}};
  struct {
    const char* what;
    Rect window;
    bool split;
  } cases[] = {
      {"one window over both", {0, 0, 1600, 600}, true},
      {"exactly the primary", {0, 0, 800, 600}, true},
      {"exactly the other", {800, 0, 800, 600}, true},
      {"bigger than one, inside the screen", {700, 0, 900, 600}, true},
      {"a preview inside one", {900, 100, 320, 240}, false},
      {"a preview across the seam", {700, 100, 320, 240}, true},
      {"off every monitor", {2000, 0, 320, 240}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(HostMonitors(two, c.window).size(), c.split ? 2u : 0u);
  }
  // One monitor: never split, whatever the window.
  EXPECT_TRUE(HostMonitors({{{0, 0, 800, 600}, true}}, {0, 0, 800, 600}).empty());
  EXPECT_TRUE(HostMonitors({}, {0, 0, 800, 600}).empty());
  // The window over only the other monitor, primary only: nothing to draw.
  EXPECT_TRUE(
      SceneViewports(HostMonitors(two, {800, 0, 800, 600}), {800, 0, 800, 600}, false).empty());
  EXPECT_EQ(SceneViewports(HostMonitors(two, {800, 0, 800, 600}), {800, 0, 800, 600}, true),
            (std::vector<Viewport>{{0, 0, 800, 600}}));
}

TEST(Monitors, BoundsHoldEveryMonitor) {
  EXPECT_EQ(Bounds({}), (Rect{}));
  EXPECT_EQ(Bounds({{{0, 0, 1920, 1080}, true}, {{1920, 200, 1280, 1024}, false}}),
            (Rect{0, 0, 3200, 1224}));
  EXPECT_EQ(Bounds({{{-1280, 0, 1280, 1024}, false}, {{0, 0, 1920, 1080}, true}}),
            (Rect{-1280, 0, 3200, 1080}));
}

TEST(Monitors, AspectFixedUnlessKept) {
  EXPECT_DOUBLE_EQ(SceneAspect(1920, 1080, false), 1024.0 / 768.0);
  EXPECT_DOUBLE_EQ(SceneAspect(1920, 1080, true), 1920.0 / 1080.0);
  EXPECT_DOUBLE_EQ(SceneAspect(600, 800, true), 0.75);
  EXPECT_DOUBLE_EQ(SceneAspect(0, 800, true), 1024.0 / 768.0);
}

TEST(Pacing, TargetRateAndPeriod) {
  DisplayOptions o;
  EXPECT_DOUBLE_EQ(TargetFps(o, 0), 60.0);
  EXPECT_DOUBLE_EQ(TargetFps(o, 144.0), 144.0);
  o.maxFps = 0;
  EXPECT_DOUBLE_EQ(TargetFps(o, 60.0), 0.0);
  o.maxFps = 10;
  EXPECT_DOUBLE_EQ(TargetFps(o, 60.0), 10.0);
  EXPECT_EQ(FramePeriodNs(0), 0);
  EXPECT_EQ(FramePeriodNs(10), 100000000);
  EXPECT_EQ(FramePeriodNs(60), 16666667);
  // 148.5 MHz over 2200 x 1125: 60 Hz; 1080p at 59.94 from its own timings.
  EXPECT_DOUBLE_EQ(ModeRefreshHz(148500000, 2200, 1125), 60.0);
  EXPECT_NEAR(ModeRefreshHz(148352000, 2200, 1125), 59.94, 0.001);
  EXPECT_EQ(ModeRefreshHz(0, 0, 0), 0.0);
}

TEST(Pacing, DeadlinesFollowThePeriodAndRestartAfterAnOverrun) {
  FramePacer p(100);
  // Each row: the time a frame was swapped, when the next may start.
  const struct {
    int64_t now, next;
  } steps[] = {
      {1000, 1000},                // the first frame sets the schedule going
      {1030, 1100},                // a short frame waits for its slot
      {1150, 1200},                // late waking does not move the schedule
      {1260, 1300}, {1550, 1550},  // overran by far: start now, no burst of catch-up frames
      {1560, 1650}, {1650, 1750},  // exactly on time
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.now);
    EXPECT_EQ(p.NextStart(s.now), s.next);
  }
  FramePacer unpaced(0);
  EXPECT_EQ(unpaced.NextStart(5), 5);
  EXPECT_EQ(unpaced.NextStart(6), 6);
}

TEST(Pacing, JudgeTellsUnpacedSwapsFromPacedOnes) {
  const int64_t period = 16666667;
  struct {
    const char* name;
    int64_t interval;
    bool unpaced;
  } cases[] = {
      {"swap interval in effect", period, false},
      {"slower than the refresh", period * 2, false},
      {"software GL, no effect", period / 4, true},
      {"just inside", period * 3 / 4 + 1000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SwapJudge judge(period);
    int64_t t = 0;
    // A first block decides; before its end nothing is known.
    for (int i = 0; i < SwapJudge::kBlock; ++i) EXPECT_FALSE(judge.Swapped(t += c.interval));
    EXPECT_EQ(judge.Swapped(t += c.interval), c.unpaced);
    for (int i = 0; i < 3 * SwapJudge::kBlock; ++i) judge.Swapped(t += period);
    EXPECT_EQ(judge.unpaced(), c.unpaced) << "a verdict of unpaced stays";
  }
  // Mostly paced with some quick frames: still paced.
  SwapJudge mixed(period);
  int64_t t = 0;
  for (int i = 0; i <= 4 * SwapJudge::kBlock; ++i) mixed.Swapped(t += (i % 3 ? period : 1000));
  EXPECT_FALSE(mixed.unpaced());
}

TEST(Pacing, SleepUntilAnAbsoluteTime) {
  const int64_t start = MonotonicNs();
  SleepUntil(start + 20000000);
  EXPECT_GE(MonotonicNs() - start, 20000000);
  const int64_t before = MonotonicNs();
  SleepUntil(before - 1000000);  // already past: returns at once
  EXPECT_LT(MonotonicNs() - before, 1000000000);
}

}  // namespace
}  // namespace nv::renderer
