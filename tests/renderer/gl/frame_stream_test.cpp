// The two ways to draw a frame against each other, call by call: the frame
// over one or several views must be the whole-window frame with only the
// views' own set-up around it, and the world must step once however many
// views show it. Real GL (Mesa under the test's Xvfb), recorded on the way.
#include <gtest/gtest.h>

#include <GL/freeglut.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/handover.h"
#include "renderer/gl/renderer.h"
#include "tests/renderer/gl/gl_recorder.h"
#include "tests/renderer/gl/glut_start.h"
#include "tests/support/nvtest.h"

namespace nv::renderer {
namespace {

constexpr int kWidth = 320, kHeight = 240;
// Past frame 402, where the back of the bill comes in.
constexpr int kFrames = 403;

using Calls = std::vector<std::string>;

// Where two streams part, or "" when they are the same.
std::string Difference(const Calls& got, const Calls& want) {
  for (size_t i = 0; i < got.size() || i < want.size(); ++i) {
    const std::string g = i < got.size() ? got[i] : "(end)";
    const std::string w = i < want.size() ? want[i] : "(end)";
    if (g != w) return "call " + std::to_string(i) + ": " + g + ", expected " + w;
  }
  return "";
}

std::string Box(const char* name, const Viewport& v) {
  return std::string(name) + "(" + std::to_string(v.x) + "," + std::to_string(v.y) + "," +
         std::to_string(v.width) + "," + std::to_string(v.height) + ")";
}

class FrameStream : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { nvtest::StartGlut("frame_stream_test", kWidth, kHeight); }

  void SetUp() override {
    ASSERT_TRUE(CreateHandoverFolder());
    nvtest::WriteFile(HandoverPath(kSettingsFileName), "[Section]\r\nNum= 40\r\n");
  }

  // A fresh scene in a window (and GL context) of its own, set up as the
  // program does, on a clock that steps 1/60 s a frame.
  std::unique_ptr<Scene> NewScene() {
    glutCreateWindow("frame_stream_test");
    auto scene = std::make_unique<Scene>();
    StartFrameClock(*scene, 1000000, 0);
    EXPECT_TRUE(InitScene(*scene));
    return scene;
  }

  static void Tick(Scene& scene, int frame) { ReadFrameClock(scene, int64_t(frame) * 16667); }

  // The calls SetProjection makes for a view with its own aspect.
  static Calls ProjectionFor(const Viewport& v) {
    nvtest::StartGlRecording();
    SetProjection(SceneAspect(v.width, v.height, true));
    return nvtest::StopGlRecording();
  }
};

TEST_F(FrameStream, ViewsAddOnlyTheirOwnSetUpToTheWholeWindowFrame) {
  const Viewport full{0, 0, kWidth, kHeight};
  const Viewport left{0, 0, kWidth / 2, kHeight}, right{kWidth / 2, 0, kWidth / 2, kHeight};
  const struct {
    const char* name;
    std::vector<Viewport> views;
    bool keepAspect;
  } cases[] = {
      {"one view over the window", {full}, false},
      {"one view, its own aspect", {full}, true},
      {"two views", {left, right}, false},
      {"two views, their own aspects", {left, right}, true},
  };

  std::unique_ptr<Scene> whole = NewScene();
  std::vector<Calls> wholeFrames;
  for (int frame = 1; frame <= kFrames; ++frame) {
    Tick(*whole, frame);
    nvtest::StartGlRecording();
    RenderFrame(*whole);
    wholeFrames.push_back(nvtest::StopGlRecording());
  }

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh scene: state left by the one before would show as another
    // texture switch or other draws.
    std::unique_ptr<Scene> scene = NewScene();
    for (int frame = 1; frame <= kFrames; ++frame) {
      SCOPED_TRACE("frame " + std::to_string(frame));
      const Calls& plain = wholeFrames[frame - 1];
      // The clear and texture switch come once, then the scene per view.
      size_t split = 0;
      while (split < plain.size() && plain[split] != "glMatrixMode(0x1700)") ++split;
      ASSERT_LT(split, plain.size());
      Calls want(plain.begin(), plain.begin() + long(split));
      want.push_back("glEnable(0xc11)");  // GL_SCISSOR_TEST
      for (const Viewport& v : c.views) {
        want.push_back(Box("glViewport", v));
        want.push_back(Box("glScissor", v));
        if (c.keepAspect) {
          const Calls projection = ProjectionFor(v);
          want.insert(want.end(), projection.begin(), projection.end());
        }
        want.insert(want.end(), plain.begin() + long(split), plain.end());
      }
      want.push_back("glDisable(0xc11)");
      want.push_back(Box("glViewport", full));

      Tick(*scene, frame);
      nvtest::StartGlRecording();
      RenderFrameOn(*scene, c.views, kWidth, kHeight, c.keepAspect);
      const Calls got = nvtest::StopGlRecording();
      ASSERT_EQ(Difference(got, want), "");
    }
  }
}

}  // namespace
}  // namespace nv::renderer
