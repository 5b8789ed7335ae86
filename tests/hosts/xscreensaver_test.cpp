// One monitor: activation draws bills into the host's window; deactivation
// leaves no process of ours, and a second activation works the same.
#include <gtest/gtest.h>

#include "tests/hosts/host_world.h"

namespace hosttest {
namespace {

TEST(XScreenSaverHost, ActivationDrawsAndDeactivationLeavesNothing) {
  HostWorld host;
  ASSERT_TRUE(host.Start()) << host.Log();
  const int width = nvtest::Grab().width;
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(host.Command("-activate"), 0);
    ASSERT_TRUE(host.WaitUntilDrawn(1, {{0, width}})) << "round " << round << "\n" << host.Log();
    ASSERT_EQ(host.Command("-deactivate"), 0);
    EXPECT_TRUE(host.WaitUntilNoneOfOurs(10000)) << "round " << round << "\n" << host.Log();
  }
}

}  // namespace
}  // namespace hosttest
