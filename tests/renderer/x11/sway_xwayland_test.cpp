// The X11 build as before, through sway's Xwayland: under a Wayland
// compositor --x11 still draws fullscreen over the bar, and takes wtype's
// keys. And the key that ends a run, native or through Xwayland, never
// reaches the X client under the saver.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/nvtest.h"
#include "tests/support/wayland/sway_support.h"

namespace {

std::string XwaylandDisplay() {
  std::string display = nvtest::ReadFile(std::string(std::getenv("NV_SWAY_RUNTIME")) + "/display");
  while (!display.empty() && display.back() == '\n') display.pop_back();
  return display;
}

std::string Log() { return nvtest::ReadFile(nvtest::TmpDir() + "/renderer.log"); }

long FileSize(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

// The X11 build as before, through sway's Xwayland (started on demand).
TEST(SwayRenderer, TheX11BuildStillDrawsUnderXwayland) {
  const std::string display = XwaylandDisplay();
  ASSERT_FALSE(display.empty()) << "sway started no Xwayland";
  nvtest::Proc proc = nvtest::sway::StartRenderer({"--x11"}, {"DISPLAY=" + display});
  EXPECT_TRUE(nvtest::sway::WaitForScene("HEADLESS-1", 30000)) << Log();
  EXPECT_EQ(nvtest::Sh("wtype -s 300 -k a"), 0);
  EXPECT_EQ(proc.Wait(10000), 0) << Log();
}

// A user wakes the saver by holding a key for a second over a focused
// fullscreen xterm: the picture goes at the press, the process stays until
// the release, and nothing is typed into the xterm (whose input goes
// straight to a file, byte by byte). Today's fault: aaaaaaaaaa.
TEST(SwayRenderer, AKeyHeldToEndTheRunIsNotTypedIntoTheXtermBelow) {
  const std::string display = XwaylandDisplay();
  ASSERT_FALSE(display.empty()) << "sway started no Xwayland";
  const std::string typed = nvtest::TmpDir() + "/typed";
  nvtest::Proc xterm = nvtest::Spawn(
      {"xterm", "-fullscreen", "-e", "sh", "-c", "stty raw -echo; exec cat > \"$0\"", typed},
      {"DISPLAY=" + display});
  // Focused and reading: a key typed reaches the file.
  long before = -1;
  for (int i = 0; i < 100 && before <= 0; ++i) {
    if (FileSize(typed) == 0) nvtest::Sh("wtype -s 300 -k b");
    nvtest::SleepMs(100);
    before = FileSize(typed);
  }
  ASSERT_GT(before, 0) << "the xterm never took a key";
  nvtest::SleepMs(1000);  // any repeat of that one done
  before = FileSize(typed);

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"--x11"}}) {
    SCOPED_TRACE(args.empty() ? "native" : "--x11");
    nvtest::Proc proc = nvtest::sway::StartRenderer(args, {"DISPLAY=" + display});
    ASSERT_TRUE(nvtest::sway::WaitForScene("HEADLESS-1", 30000)) << Log();
    nvtest::Proc hold = nvtest::Spawn({"wtype", "-s", "300", "-P", "a", "-s", "1000", "-p", "a"});
    // The picture goes while the key is still down; the renderer stays.
    EXPECT_TRUE(nvtest::sway::WaitForNoScene("HEADLESS-1", 10000));
    const bool held = hold.Running();
    EXPECT_TRUE(proc.Running() || !held) << "ended before the key's release";
    EXPECT_EQ(hold.Wait(10000), 0);
    EXPECT_EQ(proc.Wait(10000), 0) << Log();
    // Well past sway's repeat delay (600 ms).
    nvtest::SleepMs(1500);
    EXPECT_EQ(FileSize(typed), before) << nvtest::ReadFile(typed);
    before = FileSize(typed);
  }
  xterm.Kill();
}

}  // namespace
