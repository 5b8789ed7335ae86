// The renderer under a compositor without the layer shell: weston (its X11
// backend inside the world's private Xvfb, so that xdotool gives it real
// keys; the renderer itself gets no DISPLAY). There the renderer makes a
// fullscreen xdg toplevel; and a compositor that stops repainting (weston
// idle) must not keep a key or a signal from ending the run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "tests/support/nvtest.h"
#include "tests/support/wayland/sway_support.h"

namespace {

using nvtest::Proc;

constexpr int kWidth = 800, kHeight = 600;

// weston's output window at the top left of the X screen, as shown there.
nvtest::Image Output() {
  const nvtest::Image screen = nvtest::Grab(0);
  nvtest::Image out;
  if (screen.width < kWidth || screen.height < kHeight) return out;
  out.width = kWidth;
  out.height = kHeight;
  for (int y = 0; y < kHeight; ++y) {
    const uint8_t* row = screen.At(0, y);
    out.rgb.insert(out.rgb.end(), row, row + kWidth * 3);
  }
  return out;
}

template <typename Pred>
bool PollOutput(Pred pred, int timeoutMs) {
  const int64_t end = nvtest::MonotonicNs() + int64_t(timeoutMs) * 1000000;
  while (nvtest::MonotonicNs() < end) {
    if (pred(Output())) return true;
    nvtest::SleepMs(100);
  }
  return false;
}

bool SceneShown(const nvtest::Image& img) { return nvtest::sway::LookAt(img).scene(); }

// Until the scene shows, the pointer moved over weston's output now and
// then: input wakes an idle weston, so a renderer slow to start on a loaded
// machine is not first shown after weston has gone idle.
bool SceneShownKeepingWestonAwake(int timeoutMs) {
  const int64_t end = nvtest::MonotonicNs() + int64_t(timeoutMs) * 1000000;
  for (int i = 0; nvtest::MonotonicNs() < end; ++i) {
    if (SceneShown(Output())) return true;
    if (i % 5 == 0) nvtest::Sh(i % 10 ? "xdotool mousemove 300 300" : "xdotool mousemove 500 400");
    nvtest::SleepMs(100);
  }
  return false;
}

class Weston : public ::testing::Test {
 protected:
  // idleSeconds 0: weston never idles.
  void Start(int idleSeconds) {
    const std::string run = nvtest::TmpDir() + "/weston-run";
    mkdir(run.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    weston_ = nvtest::Spawn({"weston", "--backend=x11-backend.so", "--width=800", "--height=600",
                             "--socket=nvweston", "--use-pixman",
                             "--idle-time=" + std::to_string(idleSeconds)},
                            {}, nvtest::TmpDir() + "/weston.log");
    for (int i = 0; i < 400 && !nvtest::Exists(run + "/nvweston"); ++i) nvtest::SleepMs(25);
    ASSERT_TRUE(nvtest::Exists(run + "/nvweston"))
        << nvtest::ReadFile(nvtest::TmpDir() + "/weston.log");
  }
  Proc Renderer() {
    return nvtest::Spawn({nvtest::RendererProgram(), "--count", "600"},
                         {"DISPLAY", "WAYLAND_DISPLAY=nvweston"},
                         nvtest::TmpDir() + "/renderer.log");
  }
  std::string Log() { return nvtest::ReadFile(nvtest::TmpDir() + "/renderer.log"); }
  Proc weston_;
};

TEST_F(Weston, AFullscreenWindowThatOnlyACharacterKeyEnds) {
  ASSERT_NO_FATAL_FAILURE(Start(0));
  Proc proc = Renderer();
  ASSERT_TRUE(PollOutput(SceneShown, 30000)) << Log();
  for (const char* key : {"F5", "Left", "shift"}) {
    EXPECT_EQ(nvtest::Sh(std::string("xdotool key ") + key), 0);
    EXPECT_EQ(proc.Wait(1500), -1) << key << " ended the run";
  }
  EXPECT_EQ(nvtest::Sh("xdotool mousemove 100 100 click 1 mousemove 700 500"), 0);
  EXPECT_EQ(proc.Wait(1500), -1) << "the pointer ended the run";
  EXPECT_EQ(nvtest::Sh("xdotool key a"), 0);
  EXPECT_EQ(proc.Wait(10000), 0) << Log();
}

// Idle, weston fades its output to black and sends no frame callbacks.
TEST_F(Weston, AnIdleCompositorHoldsNothingBack) {
  for (const char* how : {"SIGTERM", "key"}) {
    SCOPED_TRACE(how);
    ASSERT_NO_FATAL_FAILURE(Start(1));
    Proc proc = Renderer();
    ASSERT_TRUE(SceneShownKeepingWestonAwake(30000)) << Log();
    const bool faded = PollOutput(
        [](const nvtest::Image& img) { return nvtest::sway::LookAt(img).litQuarters == 0; }, 30000);
    ASSERT_TRUE(faded) << "weston did not go idle";
    if (std::string(how) == "SIGTERM") {
      kill(proc.pid(), SIGTERM);
    } else {
      // The key that wakes an idle weston may stay weston's own (its shell
      // locks on idle and unlocks on that key): a second one is the run's.
      EXPECT_EQ(nvtest::Sh("xdotool key a"), 0);
      if (proc.Wait(5000) == -1) {
        EXPECT_EQ(nvtest::Sh("xdotool key a"), 0);
      }
    }
    // Well before weston would wake by itself (never): a busy machine is slow.
    EXPECT_EQ(proc.Wait(10000), 0) << Log();
    weston_.Kill(SIGTERM);
    weston_.Wait(5000);
  }
}

}  // namespace
