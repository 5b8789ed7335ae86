// The run form's liveness poll and its grace rule.
#include <gtest/gtest.h>

#include "launcher/run/liveness.h"

namespace {

using nv::launcher::LivenessPoll;

TEST(LauncherLiveness, PollWaitsForTheFirstWindowWithinTheGrace) {
  LivenessPoll p;
  p.RendererStarted(0, true);
  EXPECT_FALSE(p.Tick(0, false));  // a tick straight after the load steps
  EXPECT_FALSE(p.Tick(9999, false));
  EXPECT_FALSE(p.Tick(10500, true));  // late but there
  EXPECT_TRUE(p.WindowSeen());
  EXPECT_FALSE(p.Tick(11000, true));
  EXPECT_TRUE(p.Tick(11500, false));  // gone: the run ends
}

TEST(LauncherLiveness, GraceGivenByTheFrontEndCountsFromTheStart) {
  LivenessPoll p;
  p.SetGraceMs(1500);
  p.RendererStarted(1000, true);
  EXPECT_FALSE(p.Tick(2499, false));
  EXPECT_TRUE(p.Tick(2500, false));

  LivenessPoll seen;  // a window seen within it ends the waiting as before
  seen.SetGraceMs(1500);
  seen.RendererStarted(0, true);
  EXPECT_FALSE(seen.Tick(500, true));
  EXPECT_FALSE(seen.Tick(5000, true));
  EXPECT_TRUE(seen.Tick(5500, false));
}

TEST(LauncherLiveness, PollEndsWhenNothingIsLeftToWaitFor) {
  LivenessPoll never;
  never.RendererStarted(0, true);
  EXPECT_TRUE(never.Tick(10000, false));  // the grace is over

  LivenessPoll failed;
  failed.RendererStarted(0, false);
  EXPECT_TRUE(failed.Tick(0, false));  // could not be started at all

  LivenessPoll died;
  died.RendererStarted(0, true);
  EXPECT_TRUE(died.Tick(500, false, false));  // its process is gone
  LivenessPoll slow;
  slow.RendererStarted(0, true);
  EXPECT_FALSE(slow.Tick(500, false, true));
}

// Another program's window with the renderer's title keeps nothing going.
TEST(LauncherLiveness, AWindowOfTheTitleWithoutOurRendererEndsTheRun) {
  LivenessPoll before;
  before.RendererStarted(0, true);
  EXPECT_TRUE(before.Tick(500, true, false));  // never ours: gone before it showed

  LivenessPoll after;
  after.RendererStarted(0, true);
  EXPECT_FALSE(after.Tick(500, true, true));
  EXPECT_TRUE(after.Tick(1000, true, false));  // ours ended, the stranger stays

  LivenessPoll failed;
  failed.RendererStarted(0, false);
  EXPECT_TRUE(failed.Tick(0, true));
}

}  // namespace
