// The renderer under a reparenting window manager (openbox): found by title,
// fullscreen over the whole screen, ended by a key.
#include <gtest/gtest.h>

#include <string>

#include "platform/contract.h"
#include "tests/support/nvtest.h"

namespace {

TEST(RendererUnderWindowManager, CoversTheScreenAndEndsOnAKey) {
  nvtest::Proc proc = nvtest::Spawn({nvtest::RendererProgram()});
  const unsigned long w = nvtest::WaitForWindow(nv::kRendererWindowTitle, 20000);
  ASSERT_NE(w, 0u);
  const nvtest::Rect r = nvtest::WaitForGeometry(w, {0, 0, 1024, 768}, 20000);
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.y, 0);
  EXPECT_EQ(r.width, 1024);
  EXPECT_EQ(r.height, 768);
  nvtest::Sh("xdotool key --window " + std::to_string(w) + " x >/dev/null 2>&1");
  EXPECT_EQ(proc.Wait(20000), 0);
  EXPECT_TRUE(nvtest::WaitForNoWindow(nv::kRendererWindowTitle, 5000));
}

}  // namespace
