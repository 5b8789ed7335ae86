// The renderer under cage with two outputs in its extend mode, on cage's
// X11 backend inside the world's Xvfb: cage configures every output's
// fullscreen toplevel over the whole layout (2048x768); each output must
// show a whole scene of its own shape, not half of one stretched over both.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/nvtest.h"
#include "tests/support/wayland/sway_support.h"

namespace {

// cage, like sway, refuses to run as root: as root it runs as the world's
// compositor user (made as the sway worlds make it).
std::vector<std::string> Runner(const std::string& runtime) {
  if (getuid() != 0) return {};
  for (int i = 0; i < 100 && nvtest::Sh("id nvsway >/dev/null 2>&1") != 0; ++i) {
    if (nvtest::Sh("useradd -r -M -d /nonexistent -s /usr/sbin/nologin nvsway >/dev/null 2>&1"))
      nvtest::SleepMs(100);
  }
  nvtest::Sh("chown nvsway: " + runtime);
  return {"setpriv", "--reuid=nvsway", "--regid=nvsway", "--clear-groups", "--"};
}

// cage's output windows: the root's children of an output's size.
std::vector<unsigned long> OutputWindows() {
  std::vector<unsigned long> ids;
  std::istringstream lines(nvtest::Run("xwininfo -root -children").out);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(" 1024x768+") == std::string::npos) continue;
    ids.push_back(std::stoul(line.substr(line.find("0x")), nullptr, 16));
  }
  return ids;
}

TEST(CageExtend, EachOutputShowsAWholeSceneOfItsOwn) {
  // Short: the socket's path must fit a sockaddr_un.
  char folder[] = "/tmp/nvcage.XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string runtime = folder;
  std::vector<std::string> argv = Runner(runtime);
  // One frame a second: both outputs' shots come from the same frame.
  for (const char* a : {"cage", "-m", "extend", "--"}) argv.push_back(a);
  for (const std::string& a :
       {nvtest::RendererProgram(), std::string("--count"), std::string("600"),
        std::string("--max-fps"), std::string("1")})
    argv.push_back(a);
  nvtest::Proc cage = nvtest::Spawn(
      argv,
      {"XDG_RUNTIME_DIR=" + runtime, "WLR_BACKENDS=x11", "WLR_X11_OUTPUTS=2",
       "WLR_RENDERER=pixman", "WAYLAND_DISPLAY"},
      nvtest::TmpDir() + "/cage.log");
  std::vector<unsigned long> windows;
  for (int i = 0; i < 300 && windows.size() != 2; ++i) {
    nvtest::SleepMs(100);
    windows = OutputWindows();
  }
  ASSERT_EQ(windows.size(), 2u) << nvtest::ReadFile(nvtest::TmpDir() + "/cage.log");
  // Side by side on the screen, so each can be read back whole.
  nvtest::Sh("xdotool windowmove " + std::to_string(windows[1]) + " 1024 0");
  bool same = false;
  for (int i = 0; i < 300 && !same; ++i) {
    nvtest::SleepMs(100);
    const nvtest::Image a = nvtest::Grab(windows[0]), b = nvtest::Grab(windows[1]);
    if (a.width != 1024 || b.width != 1024) continue;
    if (!nvtest::sway::LookAt(a).scene() || !nvtest::sway::LookAt(b).scene()) continue;
    // The same frame's scene, whole, on each: not two halves of one.
    same = a.rgb == b.rgb;
  }
  EXPECT_TRUE(same) << nvtest::ReadFile(nvtest::TmpDir() + "/cage.log");
  EXPECT_TRUE(cage.Running());
  cage.Kill(SIGTERM);
  cage.Wait(5000);
  nvtest::Sh("rm -rf " + runtime);
}

}  // namespace
