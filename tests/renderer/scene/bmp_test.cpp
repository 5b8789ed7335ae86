// ReadBmpFile on small files written here, and Bitmap's own rules.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "renderer/scene/bitmap.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/test_world.h"

namespace nv::renderer {
namespace {

using nvtest::BmpBytes;
using nvtest::BmpFixture;

std::string TempPath(const std::string& name) { return nvtest::WorldDir() + "/" + name; }

// Returns the path so that a write can stand inside a ReadBmpFile call; the temporary string lives
// until that call returns, which keeps its c_str() valid.
std::string WriteTemp(const std::string& name, const std::string& bytes) {
  const std::string path = TempPath(name);
  nvtest::WriteBytes(path, bytes);
  return path;
}

// Every pixel distinct: (x, y, x ^ y, x + y) in file order, top row first.
BmpFixture Pattern(int width, int height, uint16_t bits) {
  BmpFixture s;
  s.width = width;
  s.height = height;
  s.bits = bits;
  // A negative height marks a file stored top row first, so the row count is its absolute value.
  const int rows = std::abs(height);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t v[4] = {uint8_t(x), uint8_t(y), uint8_t(x ^ y), uint8_t(x + y)};
      // Takes as many of the four values as the depth has bytes: three at 24 bits, four at 32.
      s.pixels.insert(s.pixels.end(), v, v + bits / 8);
    }
  }
  return s;
}

TEST(ReadBmpFile, BottomUpAndTopDownGiveTheSameBitmap) {
  const BmpFixture up = Pattern(256, 256, 24);
  BmpFixture down = up;
  // The same picture with its rows stored in the other order; both files must load with the top
  // row first.
  down.height = -256;
  Bitmap a, b;
  ASSERT_TRUE(ReadBmpFile(WriteTemp("up.bmp", BmpBytes(up)).c_str(), &a));
  ASSERT_TRUE(ReadBmpFile(WriteTemp("down.bmp", BmpBytes(down)).c_str(), &b));
  EXPECT_EQ(a.bitsPerPixel, 24);
  EXPECT_EQ(a.width, 256);
  EXPECT_EQ(a.height, 256);
  EXPECT_EQ(a.rowBytes, 768);
  EXPECT_EQ(a.sizeBytes, 196608);
  ASSERT_EQ(b.sizeBytes, a.sizeBytes);
  EXPECT_EQ(std::memcmp(a.pixels.get(), b.pixels.get(), size_t(a.sizeBytes)), 0);
  // Row 0 is the top row, bytes red, green, blue.
  const unsigned char* p = a.pixels.get() + 5 * a.rowBytes + 7 * 3;  // x 7, y 5
  EXPECT_EQ(p[0], 7 ^ 5);
  EXPECT_EQ(p[1], 5);
  EXPECT_EQ(p[2], 7);
}

TEST(ReadBmpFile, PaddingIsDropped) {
  Bitmap bm;
  ASSERT_TRUE(ReadBmpFile(WriteTemp("three.bmp", BmpBytes(Pattern(3, 2, 24))).c_str(), &bm));
  // Three pixels take 9 bytes, which the file pads to 12; the bitmap keeps rows back to back, 18
  // bytes and not 24.
  EXPECT_EQ(bm.rowBytes, 9);
  EXPECT_EQ(bm.sizeBytes, 18);
  const unsigned char expected[18] = {0, 0, 0, 1, 0, 1, 2, 0, 2,   // top row
                                      1, 1, 0, 0, 1, 1, 3, 1, 2};  // second row
  EXPECT_EQ(std::memcmp(bm.pixels.get(), expected, 18), 0);
}

TEST(ReadBmpFile, EightBitIndicesBecomeIntensities) {
  BmpFixture s;
  s.width = 2;
  s.height = 1;
  s.bits = 8;
  // 256 entries of 4 bytes between the headers and the pixels. A reader that took the pixels from
  // right behind the headers would return palette bytes.
  s.paletteBytes = 1024;  // a colour table, never read
  s.pixels = {200, 17};
  Bitmap bm;
  ASSERT_TRUE(ReadBmpFile(WriteTemp("gray.bmp", BmpBytes(s)).c_str(), &bm));
  EXPECT_EQ(bm.bitsPerPixel, 8);
  EXPECT_EQ(bm.rowBytes, 2);
  EXPECT_EQ(bm.pixels[0], 200);
  EXPECT_EQ(bm.pixels[1], 17);
}

TEST(ReadBmpFile, ThirtyTwoBitsCarryAlpha) {
  BmpFixture s;
  s.width = 1;
  s.height = -1;
  s.bits = 32;
  s.infoHeaderSize = 124;  // a longer header: pixels found through the offset
  s.pixels = {10, 20, 30, 77};
  Bitmap bm;
  ASSERT_TRUE(ReadBmpFile(WriteTemp("alpha.alo", BmpBytes(s)).c_str(), &bm));
  EXPECT_EQ(bm.bitsPerPixel, 32);
  // Red and blue change places while alpha stays last.
  const unsigned char expected[4] = {30, 20, 10, 77};
  EXPECT_EQ(std::memcmp(bm.pixels.get(), expected, 4), 0);
}

TEST(ReadBmpFile, RefusedHeaders) {
  struct Case {
    const char* name;
    BmpFixture fixture;
  };
  // Starts from a header that is otherwise good, so a refusal can be put down to the fields the
  // case changes.
  auto with = [](auto change) {
    BmpFixture s = Pattern(4, 4, 24);
    change(s);
    return s;
  };
  const Case cases[] = {
      {"compression 1", with([](BmpFixture& s) { s.compression = 1; })},
      {"compression 2", with([](BmpFixture& s) { s.compression = 2; })},
      {"compression 3", with([](BmpFixture& s) { s.compression = 3; })},
      {"1 bit", with([](BmpFixture& s) { s.bits = 1; })},
      {"4 bits", with([](BmpFixture& s) { s.bits = 4; })},
      {"16 bits", with([](BmpFixture& s) { s.bits = 16; })},
      {"width 0", with([](BmpFixture& s) { s.width = 0; })},
      {"negative width", with([](BmpFixture& s) { s.width = -4; })},
      {"height 0", with([](BmpFixture& s) { s.height = 0; })},
      // Sizes that wrap a 32-bit int, or that no picture of ours needs.
      {"int-wrapping block", with([](BmpFixture& s) {
         // Rows of 3 * 2^30 bytes, four of them: 3 * 2^32 in all, which is 0 in 32 bits.
         s.width = 0x40000000;
         s.height = 4;
       })},
      {"largest sides", with([](BmpFixture& s) {
         // About 1.8e19 bytes, too many even for a signed 64-bit count.
         s.width = INT_MAX;
         s.height = INT_MAX;
         s.bits = 32;
       })},
      {"most negative height", with([](BmpFixture& s) { s.height = INT_MIN; })},
      {"wraps to a small block", with([](BmpFixture& s) {
         // A row of 0x40000001 * 4 bytes wraps to 4, and four rows to 16. The 48 pixel bytes of
         // the pattern would satisfy that, so a missing-data check alone would let this header
         // through.
         s.width = 0x40000001;
         s.height = 4;
         s.bits = 32;
       })},
      {"just over the cap", with([](BmpFixture& s) {
         // 4096 x 4096 at 32 bits is 64 MiB; one more column adds 16384 bytes.
         s.width = 4097;
         s.height = 4096;
         s.bits = 32;
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap bm;
    // The bitmap starts with a picture in it, so that a refused load can be seen to keep it. A
    // failed Allocate empties its bitmap, so the reader must not try these sizes on the caller's
    // own.
    ASSERT_TRUE(bm.Allocate(2, 2, 8));
    bm.pixels[0] = 99;
    // Header only, plus the small pattern: the reader must not trust the sizes.
    const std::string path = WriteTemp("refused.bmp", BmpBytes(c.fixture));
    EXPECT_FALSE(ReadBmpFile(path.c_str(), &bm));
    EXPECT_EQ(bm.width, 2);  // untouched
    EXPECT_EQ(bm.pixels[0], 99);
  }
}

TEST(ReadBmpFile, RefusedFiles) {
  // The cuts below fall just short of a boundary: 13 bytes of the 14-byte file header, 53 of the
  // 54 that it makes with a 40-byte info header, and the pixels less their last byte.
  const std::string good = BmpBytes(Pattern(4, 4, 24));
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"53 bytes", good.substr(0, 53)},
      {"13 bytes", good.substr(0, 13)},
      {"pixel block one byte short", good.substr(0, good.size() - 1)},
      {"not BM", "BA" + good.substr(2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap bm;
    EXPECT_FALSE(ReadBmpFile(WriteTemp("bad.bmp", c.bytes).c_str(), &bm));
    EXPECT_EQ(bm.pixels, nullptr);
    EXPECT_EQ(bm.bitsPerPixel, 0);
  }
  Bitmap bm;
  EXPECT_FALSE(ReadBmpFile(TempPath("no-such-file.bmp").c_str(), &bm));
  EXPECT_FALSE(ReadBmpFile(TempPath("").c_str(), &bm));  // a folder
  // The file is good here, so the missing target alone causes the refusal.
  EXPECT_FALSE(ReadBmpFile(WriteTemp("ok.bmp", good).c_str(), nullptr));
  // This bitmap has been through two failed loads and must still take a good one.
  EXPECT_TRUE(ReadBmpFile(WriteTemp("ok.bmp", good).c_str(), &bm));
}

TEST(Bitmap, AllocateAndRelease) {
  Bitmap bm;
  EXPECT_TRUE(bm.Allocate(3, 2, 24));
  EXPECT_EQ(bm.rowBytes, 9);
  EXPECT_EQ(bm.sizeBytes, 18);
  const struct {
    int w, h, bits;
  } refused[] = {{0, 2, 24}, {3, 0, 24}, {3, 2, 0}, {-3, 2, 24}, {INT_MAX, INT_MAX, 32}};
  for (const auto& r : refused) {
    // Filled again for each case, so that the empty state checked below comes from the refusal.
    // Unlike ReadBmpFile, a refused Allocate drops the picture it held.
    ASSERT_TRUE(bm.Allocate(3, 2, 24));
    EXPECT_FALSE(bm.Allocate(r.w, r.h, r.bits));
    EXPECT_EQ(bm.pixels, nullptr);
    EXPECT_EQ(bm.width + bm.height + bm.bitsPerPixel + bm.rowBytes + bm.sizeBytes, 0);
  }
  bm.Release();
  // The second call meets a bitmap that is already empty and must leave it so.
  bm.Release();
  EXPECT_EQ(bm.pixels, nullptr);
}

}  // namespace
}  // namespace nv::renderer
