// KeepAspect on Wayland, on a first output that is not 4:3 (1280x720): the
// projection of the frames drawn there, as the frame probe reads it just
// before the swap, is the fixed 4:3 or the output's own shape.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/nvtest.h"

namespace {

double AspectOfFrame5(const std::vector<std::string>& extra) {
  const std::string dir = nvtest::FreshFolder("probe");
  std::vector<std::string> argv = {nvtest::RendererProgram(), "--count", "200", "--primary-only"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  nvtest::Proc proc = nvtest::Spawn(argv, {std::string("LD_PRELOAD=") + NV_FRAME_PROBE,
                                           "NV_PROBE_DIR=" + dir, "NV_PROBE_GRAB=5"});
  if (!nvtest::WaitForFile(dir + "/frame-5.aspect", proc, 60000)) return 0;
  return std::atof(nvtest::ReadFile(dir + "/frame-5.aspect").c_str());
}

TEST(SwayAspect, TheFixedPictureOrTheOutputsOwnShape) {
  EXPECT_NEAR(AspectOfFrame5({}), 1024.0 / 768.0, 1e-3);
  EXPECT_NEAR(AspectOfFrame5({"--keep-aspect"}), 1280.0 / 720.0, 1e-3);
}

}  // namespace
