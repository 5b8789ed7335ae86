// The real Nivorelle.dll under a private X server, watched from outside:
// its pictures on the screen and its frames read back through the preloaded
// frame probe. Its window, keys and clicks: renderer_window_test.cpp.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/handover.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/nvtest.h"

namespace {

const char* kTitle = nv::kRendererWindowTitle;

std::string Renderer() { return nvtest::RendererProgram(); }

// The number is passed as text and written as it stands, so "-1" works too. The size matches the
// 1024 pixels of width that the frame tests expect.
void WriteSettings(const std::string& num) {
  ASSERT_TRUE(nv::CreateHandoverFolder());
  nvtest::WriteFile(nv::HandoverPath(nv::kSettingsFileName),
                    "[Section]\r\nNum= " + num + "\r\nWidth= 1024\r\nHeight= 768\r\n");
}

// The bytes are written unchecked, which lets the tests hand over truncated files or files that
// are no pictures.
void WritePictures(const std::string& front, const std::string& back) {
  ASSERT_TRUE(nv::CreateHandoverFolder());
  nvtest::WriteFile(nv::HandoverPath(nv::kFrontTextureName), front);
  nvtest::WriteFile(nv::HandoverPath(nv::kBackTextureName), back);
}

// The renderer with the frame probe preloaded; frames read back go to dir.
nvtest::Proc SpawnProbed(const std::string& dir, const std::string& frames) {
  nvtest::Sh("mkdir -p '" + dir + "'");
  return nvtest::Spawn({Renderer()}, {std::string("LD_PRELOAD=") + NV_FRAME_PROBE,
                                      "NV_PROBE_DIR=" + dir, "NV_PROBE_GRAB=" + frames});
}

// An unreadable header or too few pixel bytes give an empty image of width 0, so callers can tell
// a bad file from a black frame.
nvtest::Image ReadPpm(const std::string& path) {
  nvtest::Image img;
  const std::string data = nvtest::ReadFile(path);
  int w = 0, h = 0, max = 0, used = 0;
  // %n stores the header's length and does not count as a conversion, hence 3. For "P6", "1024
  // 768" and "255" on lines of their own, used is 15, and the pixels start at 16.
  if (std::sscanf(data.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3) return img;
  ++used;  // the one blank after the header
  // Guards the copy below against reading past the data; the casts come first so that the product
  // is computed in size_t.
  if (data.size() < size_t(used) + size_t(w) * h * 3) return img;
  img.width = w;
  img.height = h;
  img.rgb.assign(data.begin() + used, data.begin() + used + size_t(w) * h * 3);
  return img;
}

// Pixels by colour: lit at all, pure red, pure blue, grey (untextured).
struct Census {
  long lit = 0, red = 0, blue = 0, grey = 0;
};
// Red, blue and grey exclude each other: red needs 16 or more against at most 6, a gap too wide
// for grey. White counts as grey, and a pixel such as 200, 150, 100 is only lit.
Census Count(const nvtest::Image& img) {
  Census c;
  for (size_t i = 0; i + 2 < img.rgb.size(); i += 3) {
    const int r = img.rgb[i], g = img.rgb[i + 1], b = img.rgb[i + 2];
    // Nearly black pixels are background: 7, 8, 8 adds up to 23 and is skipped, while 8, 8, 8 is
    // lit and grey.
    if (r + g + b < 24) continue;
    ++c.lit;
    if (r >= 16 && g <= 6 && b <= 6) ++c.red;
    if (b >= 16 && r <= 6 && g <= 6) ++c.blue;
    if (std::abs(r - g) <= 6 && std::abs(g - b) <= 6) ++c.grey;
  }
  return c;
}

// A fresh renderer whose window has appeared; 0 when it did not.
unsigned long StartAndFind(nvtest::Proc& proc) {
  proc = nvtest::Spawn({Renderer()});
  return nvtest::WaitForWindow(kTitle, 20000);
}

TEST(RendererPicture, ShowsBillsOnTheScreen) {
  nvtest::Proc proc;
  ASSERT_NE(StartAndFind(proc), 0u);
  // No settings file: 2000 untextured bills. Read back by the X server.
  Census c;
  for (int i = 0; i < 200 && c.lit < 5000; ++i) {
    nvtest::SleepMs(100);
    c = Count(nvtest::Grab(0));
  }
  EXPECT_GT(c.lit, 5000);
  // At most half the screen, 393216 pixels: the bills stand out against a dark background instead
  // of filling the picture with one light colour.
  EXPECT_LT(c.lit, 1024 * 768 / 2);
  EXPECT_GT(c.grey, c.lit * 9 / 10);
  EXPECT_TRUE(proc.Running());
}

TEST(RendererPicture, FrontFirstThenBackEvery401Frames) {
  WriteSettings("300");
  WritePictures(nvtest::SolidBmp(256, 256, 255, 0, 0), nvtest::SolidBmp(256, 256, 0, 0, 255));
  const std::string dir = nvtest::TmpDir() + "/frames";
  // Both sides of each change are read: 401 is the last front frame and 402 the first back one,
  // 802 the last back and 803 the first front again. Waiting for the last one covers the earlier
  // ones.
  nvtest::Proc proc = SpawnProbed(dir, "1,401,402,802,803");
  ASSERT_TRUE(nvtest::WaitForFile(dir + "/frame-803.ppm", proc, 120000));
  const struct {
    int frame;
    bool front;
  } expected[] = {{1, true}, {401, true}, {402, false}, {802, false}, {803, true}};
  for (const auto& e : expected) {
    SCOPED_TRACE("frame " + std::to_string(e.frame));
    const nvtest::Image img = ReadPpm(dir + "/frame-" + std::to_string(e.frame) + ".ppm");
    // A missing or short file gives width 0 and stops here, before the counts are judged.
    ASSERT_EQ(img.width, 1024);
    const Census c = Count(img);
    EXPECT_GT(c.lit, 1000);
    EXPECT_GT(e.front ? c.red : c.blue, c.lit * 9 / 10);
    // Not one pixel of the other picture's colour, so a frame shows one side's picture only, never
    // a mix.
    EXPECT_EQ(e.front ? c.blue : c.red, 0);
  }
  EXPECT_TRUE(proc.Running());
}

std::string Truncated() {
  // The header stays whole and still promises the full 256x256, but about half the file is gone.
  const std::string bmp = nvtest::SolidBmp(256, 256, 255, 0, 0);
  return bmp.substr(0, bmp.size() / 2);
}
std::string Compressed() {
  std::string bmp = nvtest::SolidBmp(256, 256, 255, 0, 0);
  // Byte 30 of a BMP file is the low byte of the compression field. Setting it declares run-length
  // coding, while the pixel data stays as it was.
  bmp[30] = 1;
  return bmp;
}

enum class Pictures { Missing, Broken, NotPictures };

std::string PicturesName(const ::testing::TestParamInfo<Pictures>& info) {
  // Indexed by the enumerator's value, so the names must keep the order of Pictures.
  const char* names[] = {"missing", "broken", "not_pictures"};
  return names[int(info.param)];
}

class RendererBrokenPictures : public ::testing::TestWithParam<Pictures> {};

TEST_P(RendererBrokenPictures, RunsUntextured) {
  WriteSettings("300");
  switch (GetParam()) {
    case Pictures::Missing: break;
    case Pictures::Broken: WritePictures(Truncated(), Compressed()); break;
    case Pictures::NotPictures: WritePictures("", "GIF89a this is no bmp"); break;
  }
  const std::string dir = nvtest::TmpDir() + "/frames";
  // Frame 1 falls in the front picture's turn and frame 402 in the back's, so the fallback is
  // checked for both.
  nvtest::Proc proc = SpawnProbed(dir, "1,402");
  ASSERT_TRUE(nvtest::WaitForFile(dir + "/frame-402.ppm", proc, 120000));
  for (const char* frame : {"1", "402"}) {
    SCOPED_TRACE(std::string("frame ") + frame);
    const Census c = Count(ReadPpm(dir + "/frame-" + frame + ".ppm"));
    EXPECT_GT(c.lit, 1000);
    EXPECT_GT(c.grey, c.lit * 9 / 10);
  }
  EXPECT_TRUE(proc.Running());
}

INSTANTIATE_TEST_SUITE_P(Pictures, RendererBrokenPictures,
                         ::testing::Values(Pictures::Missing, Pictures::Broken,
                                           Pictures::NotPictures),
                         PicturesName);

TEST(RendererPicture, LitPixelsFollowTheBillCount) {
  // Both sides are plain white, so the count depends on how many bills there are and not on what
  // is printed on them.
  WritePictures(nvtest::SolidBmp(256, 256, 255, 255, 255),
                nvtest::SolidBmp(256, 256, 255, 255, 255));
  long lit[3] = {0, 0, 0};
  const char* counts[3] = {"-1", "100", "5000"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(std::string("Num ") + counts[i]);
    WriteSettings(counts[i]);
    // A directory for each run, so that an earlier run's frame-10.ppm cannot end the wait too
    // soon.
    const std::string dir = nvtest::TmpDir() + "/frames" + std::to_string(i);
    nvtest::Proc proc = SpawnProbed(dir, "10");
    ASSERT_TRUE(nvtest::WaitForFile(dir + "/frame-10.ppm", proc, 120000));
    lit[i] = Count(ReadPpm(dir + "/frame-10.ppm")).lit;
    EXPECT_TRUE(proc.Running());  // an empty scene runs all the same
  }
  RecordProperty("lit_100", std::to_string(lit[1]));
  RecordProperty("lit_5000", std::to_string(lit[2]));
  EXPECT_EQ(lit[0], 0);
  EXPECT_GT(lit[1], 500);
  // Fifty times the bills need only give more than five times the pixels, since bills hide one
  // another: 600 lit at 100 bills asks for more than 3000 at 5000.
  EXPECT_LT(lit[1] * 5, lit[2]);
}

}  // namespace
