// Texture against a real GL context (Mesa under the test's Xvfb).
#include <gtest/gtest.h>

#include <GL/freeglut.h>

#include <cstring>
#include <string>

#include "renderer/gl/texture.h"
#include "tests/support/bmp_writer.h"
#include "tests/renderer/gl/glut_start.h"
#include "tests/support/nvtest.h"

namespace nv::renderer {
namespace {

// Checks loading, binding and releasing of textures by asking GL itself which name is bound and
// which names exist. LoadTexture takes its reader as a function, so most tests pass Refuse or
// TwoByTwo, which ignore the path, and the last one passes the real ReadBmpFile. A handle is the
// GL name plus one, with 0 for no texture, hence the subtractions before GL is asked. One window
// serves the whole suite, so binding and pixel store state carry over from test to test.
class TextureTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    nvtest::StartGlut("texture_gl_test", 64, 64);
    glutCreateWindow("texture_gl_test");
  }
  static GLint Bound() {
    GLint name = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return name;
  }
};

// Fails without touching the bitmap.
bool Refuse(const char*, Bitmap*) { return false; }

// A 2 x 2 picture at 24 bits: 6-byte rows, which OpenGL's default
// alignment of 4 would misread.
bool TwoByTwo(const char*, Bitmap* bm) {
  if (!bm->Allocate(2, 2, 24)) return false;
  const unsigned char px[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  std::memcpy(bm->pixels.get(), px, sizeof px);
  return true;
}

TEST_F(TextureTest, LoadKeepsOneTextureAndLeavesItBound) {
  Texture t;
  EXPECT_FALSE(t.LoadTexture("unused", Refuse));
  EXPECT_EQ(t.handle, 0u);
  ASSERT_TRUE(t.LoadTexture("unused", TwoByTwo));
  const GLuint first = t.handle - 1;
  EXPECT_EQ(Bound(), GLint(first));
  EXPECT_TRUE(glIsTexture(first));
  // A failing load leaves the texture as it was.
  EXPECT_FALSE(t.LoadTexture("unused", Refuse));
  EXPECT_EQ(t.handle, first + 1);
  // A second load deletes the first texture object.
  ASSERT_TRUE(t.LoadTexture("unused", TwoByTwo));
  // Holds only if the new name differs from the old one. Were the old texture deleted before the
  // new name was generated, GL could hand the same name out again and this would be true.
  EXPECT_FALSE(glIsTexture(first));
  EXPECT_TRUE(glIsTexture(t.handle - 1));
  const GLuint second = t.handle - 1;
  t.Release();
  EXPECT_EQ(t.handle, 0u);
  EXPECT_FALSE(glIsTexture(second));
  t.Release();  // twice: nothing more
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TextureTest, UnpaddedRowsArriveIntact) {
  Texture t;
  ASSERT_TRUE(t.LoadTexture("unused", TwoByTwo));
  unsigned char back[12] = {0};
  // With the default pack alignment of 4 the second 6-byte row would start at byte 8 and end at
  // 14, past the 12-byte buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, back);
  const unsigned char expected[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  EXPECT_EQ(std::memcmp(back, expected, sizeof back), 0);
}

TEST_F(TextureTest, EmptyBindsTextureZero) {
  Texture t;
  ASSERT_TRUE(t.LoadTexture("unused", TwoByTwo));
  Texture empty;
  // The load left t bound, so the 0 read next comes from this Bind and not from a context where
  // nothing was bound yet.
  empty.Bind();
  EXPECT_EQ(Bound(), 0);
  t.Bind();
  EXPECT_EQ(Bound(), GLint(t.handle - 1));
}

TEST_F(TextureTest, ReadsBmpFilesOfEveryDepth) {
  const std::string path = nvtest::TmpDir() + "/pic.alo";
  for (uint16_t bits : {8, 24, 32}) {
    SCOPED_TRACE(bits);
    nvtest::BmpFixture s;
    s.width = 4;
    s.height = 4;
    s.bits = bits;
    s.pixels.assign(size_t(16 * bits / 8), 200);
    nvtest::WriteBytes(path, nvtest::BmpBytes(s));
    Texture t;
    ASSERT_TRUE(t.LoadTexture(path.c_str(), ReadBmpFile));
    GLint width = 0, format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(format, bits / 8);  // components 1, 3 and 4
  }
}

}  // namespace
}  // namespace nv::renderer
