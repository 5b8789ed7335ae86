// The whole scene against real GL (Mesa under the test's Xvfb), read back
// from its frames: the picture over the 2^32 ms mark of the frame clock.
#include <gtest/gtest.h>

#include <GL/freeglut.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/handover.h"
#include "renderer/renderer.h"
#include "tests/support/nvtest.h"

namespace nv::renderer {
namespace {

constexpr int kWidth = 320, kHeight = 240;

class SceneGl : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    int argc = 1;
    char name[] = "scene_gl_test";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(kWidth, kHeight);
  }

  void SetUp() override {
    ASSERT_TRUE(CreateHandoverFolder());
    nvtest::WriteFile(HandoverPath(kSettingsFileName), "[Section]\r\nNum= 300\r\n");
  }

  // Pixels of the frame just drawn bright enough to be a bill.
  static long LitPixels() {
    std::vector<unsigned char> rgb(size_t(kWidth) * kHeight * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    long lit = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) lit += rgb[i] + rgb[i + 1] + rgb[i + 2] >= 24;
    return lit;
  }
};

// Bills fall on after the 32-bit millisecond count would have wrapped:
// just before the mark, just after, and 4, 20 and 50 s later.
TEST_F(SceneGl, BillsStayInThePictureOverThe32BitMillisecondMark) {
  glutCreateWindow("scene_gl_test");
  auto scene = std::make_unique<Scene>();
  constexpr int64_t kMarkUs = (int64_t(1) << 32) * 1000;
  constexpr int64_t kStepUs = 33333;  // 30 fps
  StartFrameClock(*scene, 1000000, 0);
  InitScene(*scene);
  // A run 2 s short of the mark.
  int64_t now = kMarkUs - 2000000;
  const struct {
    const char* when;
    int64_t until;
  } checks[] = {{"just before", kMarkUs - kStepUs}, {"just after", kMarkUs + kStepUs},
                {"4 s after", kMarkUs + 4000000},   {"20 s after", kMarkUs + 20000000},
                {"50 s after", kMarkUs + 50000000}};
  for (const auto& c : checks) {
    SCOPED_TRACE(c.when);
    long lit = 0;
    while (now < c.until) {
      now += kStepUs;
      ReadFrameClock(*scene, now);
      RenderFrame(*scene);
      lit = LitPixels();
      glutSwapBuffers();
    }
    // A screen of 300 bills lights some 4 to 8 % of it.
    EXPECT_GT(lit, kWidth * kHeight / 100) << "at " << now << " us";
  }
}

}  // namespace
}  // namespace nv::renderer
