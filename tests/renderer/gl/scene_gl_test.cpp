// The whole scene against real GL (Mesa under the test's Xvfb): the
// picture over the 2^32 ms mark of the frame clock, read back from its
// frames, and a scene that cannot be made for lack of memory.
#include <gtest/gtest.h>

#include <GL/freeglut.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/handover.h"
#include "renderer/gl/renderer.h"
#include "tests/support/bmp_writer.h"
#include "tests/renderer/gl/glut_start.h"
#include "tests/support/nvtest.h"

namespace nv::renderer {
namespace {

constexpr int kWidth = 320, kHeight = 240;

class SceneGl : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { nvtest::StartGlut("scene_gl_test", kWidth, kHeight); }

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
  ASSERT_TRUE(InitScene(*scene));
  // A run 2 s short of the mark.
  int64_t now = kMarkUs - 2000000;
  const struct {
    const char* when;
    int64_t until;
  } checks[] = {{"just before", kMarkUs - kStepUs},
                {"just after", kMarkUs + kStepUs},
                {"4 s after", kMarkUs + 4000000},
                {"20 s after", kMarkUs + 20000000},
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

// Bytes the process maps now (VmSize).
size_t MappedBytes() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  size_t kb = 0;
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, "VmSize:", 7) == 0) kb = size_t(std::atol(line + 7));
  }
  std::fclose(f);
  return kb * 1024;
}

// The address space limited to what the process maps now and marginMb
// more, for as long as this lives.
class AddressSpaceLimit {
 public:
  explicit AddressSpaceLimit(size_t marginMb) {
    getrlimit(RLIMIT_AS, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = rlim_t(MappedBytes() + marginMb * 1024 * 1024);
    setrlimit(RLIMIT_AS, &limit);
  }
  ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &saved_); }

 private:
  rlimit saved_{};
};

// Mesa short of memory for the window's buffers or for a texture: the
// scene is refused, not drawn black. Deterministic stand-ins for a
// renderer started with too little memory (whose failures come and go with
// a few megabytes): a window or a picture far larger than what is left. A
// picture that cannot be read, for lack of memory or any other reason,
// still leaves a scene of untextured bills.
TEST_F(SceneGl, NotMadeWhenGlHasNoMemoryForIt) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address space limit and ASan's shadow memory do not mix";
#endif
  const struct {
    const char* name;
    int window;       // its side, in pixels
    int picture;      // the front picture's side; 0 for none
    size_t marginMb;  // address space left
    bool made;
  } cases[] = {
      {"no picture, a window that fits", kWidth, 0, 64, true},
      // 8192 x 8192 buffers need 256 MB each: no colour buffer at all.
      {"a window whose buffers do not fit", 8192, 0, 64, false},
      // 50 MB, read twice over; scaled to 4096 (48 MB more) and made a
      // texture with its mipmaps (85 MB) it does not fit. Measured: from
      // 80 to 170 MB left it is read and its texture fails; below, it is
      // not read at all.
      {"a picture whose texture does not fit", kWidth, 4100, 125, false},
      {"a picture too large to be read", kWidth, 4100, 40, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string front = HandoverPath(kFrontTextureName);
    std::remove(front.c_str());
    if (c.picture) nvtest::WriteFile(front, nvtest::SolidBmp(c.picture, c.picture, 255, 255, 255));
    // The driver is loaded, with a context of its own, before the limit.
    const int small = glutCreateWindow("scene_gl_test");
    {
      AddressSpaceLimit limit(c.marginMb);
      int big = 0;
      if (c.window > kWidth) {
        glutInitWindowSize(c.window, c.window);
        big = glutCreateWindow("scene_gl_test big");
        glutInitWindowSize(kWidth, kHeight);
      }
      auto scene = std::make_unique<Scene>();
      EXPECT_EQ(InitScene(*scene), c.made);
      scene.reset();
      if (big) glutDestroyWindow(big);
    }
    glutDestroyWindow(small);
  }
}

}  // namespace
}  // namespace nv::renderer
