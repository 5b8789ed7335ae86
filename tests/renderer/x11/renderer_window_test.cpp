// The real Nivorelle.dll's window, watched from outside: found by title,
// fullscreen over the whole screen, the cursor hidden over it, ended by a
// character key and by nothing else. One source run in two worlds: a bare
// X server and one under a reparenting window manager (openbox).
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <sys/stat.h>

#include <chrono>
#include <string>

#include "platform/contract.h"
#include "tests/support/nvtest.h"

namespace {

const char* kTitle = nv::kRendererWindowTitle;

// A fresh renderer whose window has appeared; 0 when it did not.
unsigned long StartAndFind(nvtest::Proc& proc) {
  proc = nvtest::Spawn({nvtest::RendererProgram()});
  return nvtest::WaitForWindow(kTitle, 20000);
}

TEST(RendererWindow, FoundByTitleAndCoversTheScreen) {
  nvtest::Proc proc;
  const unsigned long w = StartAndFind(proc);
  ASSERT_NE(w, 0u);
  // Fullscreen follows the first frame.
  const nvtest::Rect r = nvtest::WaitForGeometry(w, {0, 0, 1024, 768}, 20000);
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.y, 0);
  EXPECT_EQ(r.width, 1024);
  EXPECT_EQ(r.height, 768);
  EXPECT_TRUE(proc.Running());
}

// Opaque pixels of the cursor the server shows now.
int OpaqueCursorPixels() {
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return -1;
  int opaque = -1;
  if (XFixesCursorImage* img = XFixesGetCursorImage(dpy)) {
    opaque = 0;
    for (int i = 0; i < img->width * img->height; ++i) opaque += (img->pixels[i] >> 24) != 0;
    XFree(img);
  }
  XCloseDisplay(dpy);
  return opaque;
}

TEST(RendererWindow, HidesTheCursorOverItsWindow) {
  nvtest::Proc proc;
  ASSERT_NE(StartAndFind(proc), 0u);
  int opaque = -1;
  for (int i = 0; i < 200; ++i) {  // the cursor is hidden during set-up
    nvtest::Sh("xdotool mousemove 300 300 >/dev/null 2>&1");
    opaque = OpaqueCursorPixels();
    if (opaque == 0) break;
    nvtest::SleepMs(50);
  }
  EXPECT_EQ(opaque, 0);
}

class RendererKey : public ::testing::TestWithParam<const char*> {};

TEST_P(RendererKey, CharacterKeyEndsWithStatusZero) {
  nvtest::Proc proc;
  const unsigned long w = StartAndFind(proc);
  ASSERT_NE(w, 0u);
  // xdotool fails on the key release once the window is gone: its status
  // says nothing here.
  nvtest::Sh("xdotool key --window " + std::to_string(w) + " " + GetParam() + " >/dev/null 2>&1");
  EXPECT_EQ(proc.Wait(20000), 0);
  EXPECT_TRUE(nvtest::WaitForNoWindow(kTitle, 5000));
}

INSTANTIATE_TEST_SUITE_P(Keys, RendererKey,
                         ::testing::Values("a", "space", "Escape", "Return", "BackSpace", "1"),
                         [](const auto& info) { return std::string("key_") + info.param; });

TEST(RendererInput, ClicksArrowsFunctionKeysAndModifiersAreIgnored) {
  nvtest::Proc proc;
  const unsigned long w = StartAndFind(proc);
  ASSERT_NE(w, 0u);
  const std::string id = std::to_string(w);
  EXPECT_EQ(nvtest::Sh("xdotool mousemove 512 384 click 1 click 3 mousedown 1 mousemove 600 500 "
                       "mouseup 1 >/dev/null 2>&1"),
            0);
  EXPECT_EQ(nvtest::Sh("xdotool key --window " + id +
                       " Up Down Left Right F1 F5 F12 Shift_L Control_L Alt_L >/dev/null 2>&1"),
            0);
  for (int i = 0; i < 40; ++i) {  // time for the events to be handled
    ASSERT_TRUE(proc.Running()) << "ended after ignored input";
    nvtest::SleepMs(50);
  }
  EXPECT_NE(nvtest::WaitForWindow(kTitle, 1000), 0u);
  nvtest::Sh("xdotool key --window " + id + " q >/dev/null 2>&1");
  EXPECT_EQ(proc.Wait(20000), 0);
}

long FileSize(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

// A key held for a second to end the run, with an xterm below (focused
// under openbox, under the pointer without a window manager): the window
// goes at the press, the process at the release, and the xterm, whose
// input goes byte by byte to a file, gets nothing of the key's repeat. A
// tap still ends the run at once.
TEST(RendererInput, AKeyHeldToEndTheRunIsNotTypedIntoTheWindowBelow) {
  const std::string typed = nvtest::TmpDir() + "/typed";
  nvtest::Proc xterm = nvtest::Spawn({"xterm", "-geometry", "80x24+0+0", "-e", "sh", "-c",
                                      "stty raw -echo; exec cat > \"$0\"", typed});
  nvtest::Sh("xdotool mousemove 100 100 >/dev/null 2>&1");
  long before = -1;
  for (int i = 0; i < 100 && before <= 0; ++i) {
    if (FileSize(typed) == 0) nvtest::Sh("xdotool key b >/dev/null 2>&1");
    nvtest::SleepMs(100);
    before = FileSize(typed);
  }
  ASSERT_GT(before, 0) << "the xterm never took a key";

  nvtest::Proc proc;
  const unsigned long w = StartAndFind(proc);
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(nvtest::WaitViewable(w, 20000));
  nvtest::SleepMs(500);  // fullscreen and focused
  ASSERT_EQ(nvtest::Sh("xdotool keydown a"), 0);
  // Gone from the screen at the press, the process still there.
  bool hidden = false;
  for (int i = 0; i < 80 && !hidden; ++i) {
    nvtest::SleepMs(10);
    hidden = !nvtest::Viewable(w);
  }
  EXPECT_TRUE(hidden);
  EXPECT_TRUE(proc.Running()) << "ended before the key's release";
  nvtest::SleepMs(1000);
  EXPECT_TRUE(proc.Running()) << "ended before the key's release";
  ASSERT_EQ(nvtest::Sh("xdotool keyup a"), 0);
  EXPECT_EQ(proc.Wait(5000), 0);
  nvtest::SleepMs(1000);  // a repeat would have come by now
  EXPECT_EQ(FileSize(typed), before) << nvtest::ReadFile(typed);

  // A tap: the run ends as soon as the key is up.
  ASSERT_NE(StartAndFind(proc), 0u);
  ASSERT_TRUE(nvtest::WaitViewable(nvtest::WaitForWindow(kTitle, 20000), 20000));
  nvtest::SleepMs(500);
  const auto tapped = std::chrono::steady_clock::now();
  ASSERT_EQ(nvtest::Sh("xdotool key a"), 0);
  EXPECT_EQ(proc.Wait(5000), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - tapped, std::chrono::seconds(2));
  xterm.Kill();
}

}  // namespace
