// One monitor: activation draws bills into the host's window; deactivation
// leaves no process of ours.
#include "tests/hosts/xscreensaver_host.h"

namespace hosttest {
namespace {

TEST_F(XScreenSaverHost, ActivationDrawsAndDeactivationLeavesNothing) {
  StartHost();
  ASSERT_EQ(Command("-activate"), 0);
  const nvtest::Image probe = nvtest::Grab();
  ASSERT_TRUE(WaitUntilDrawn(1, {{0, probe.width}})) << Log();
  ASSERT_EQ(Command("-deactivate"), 0);
  EXPECT_TRUE(WaitUntilNoneOfOurs(10000)) << Log();
  // A second activation works the same: nothing was left in the way.
  ASSERT_EQ(Command("-activate"), 0);
  EXPECT_TRUE(WaitUntilDrawn(1, {{0, probe.width}})) << Log();
  ASSERT_EQ(Command("-deactivate"), 0);
  EXPECT_TRUE(WaitUntilNoneOfOurs(10000)) << Log();
}

}  // namespace
}  // namespace hosttest
