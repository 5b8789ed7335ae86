// The X11 build as before, through sway's Xwayland: under a Wayland
// compositor --x11 still draws fullscreen over the bar, and takes wtype's
// keys.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/nvtest.h"
#include "tests/wayland/sway_support.h"

namespace {

// The X11 build as before, through sway's Xwayland (started on demand).
TEST(SwayRenderer, TheX11BuildStillDrawsUnderXwayland) {
  std::string display = nvtest::ReadFile(std::string(std::getenv("NV_SWAY_RUNTIME")) + "/display");
  while (!display.empty() && display.back() == '\n') display.pop_back();
  ASSERT_FALSE(display.empty()) << "sway started no Xwayland";
  nvtest::Proc proc = nvtest::sway::StartRenderer({"--x11"}, {"DISPLAY=" + display});
  EXPECT_TRUE(nvtest::sway::WaitForScene("HEADLESS-1", 30000))
      << nvtest::ReadFile(nvtest::TmpDir() + "/renderer.log");
  EXPECT_EQ(nvtest::Sh("wtype -s 300 -k a"), 0);
  EXPECT_EQ(proc.Wait(10000), 0) << nvtest::ReadFile(nvtest::TmpDir() + "/renderer.log");
}

}  // namespace
