// The real launcher under a private X server: modes, single instance,
// missing renderer, the run from end to end, the preview.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <csignal>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/handover.h"
#include "platform/x11/window_find.h"
#include "renderer/scene/bitmap.h"
#include "tests/support/renderer_support.h"
#include "tests/support/nvtest.h"

namespace fs = std::filesystem;

namespace {

const std::string kRendererTitle = nv::kRendererWindowTitle;
const std::string kDialogTitle = nv::kDialogWindowTitle;
const std::string kLauncher = std::string("/") + nv::kLauncherFileName;

std::string Ini() { return nv::HandoverPath(nv::kSettingsFileName); }

// The size lines a run writes for this test's screen.
std::string SizeLines() {
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return "no display";
  const std::string lines = "Width= " + std::to_string(DisplayWidth(dpy, 0)) +
                            "\r\nHeight= " + std::to_string(DisplayHeight(dpy, 0)) + "\r\n";
  XCloseDisplay(dpy);
  return lines;
}

enum class Renderer { Fake, Absent, NotExecutable, Dies, NoWindow };

// A folder of our own holding a copy of the launcher and the chosen
// renderer beside it (the launcher looks for it in its own folder).
std::string MakeAppFolder(Renderer r) {
  const std::string dir = nvtest::TmpDir() + "/app";
  fs::create_directories(dir);
  const auto exec = fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read;
  fs::copy_file(nvtest::LauncherProgram(), dir + kLauncher, fs::copy_options::overwrite_existing);
  fs::permissions(dir + kLauncher, exec | fs::perms::group_exec | fs::perms::others_exec);
  const std::string renderer = dir + "/" + nv::kRendererFileName;
  switch (r) {
    case Renderer::Absent: break;
    case Renderer::NotExecutable:
      nvtest::WriteFile(renderer, "not a program\n");
      fs::permissions(renderer, fs::perms::owner_read | fs::perms::owner_write);
      break;
    default:
      fs::copy_file(NV_FAKE_RENDERER_PATH, renderer, fs::copy_options::overwrite_existing);
      fs::permissions(renderer, exec);
  }
  return dir;
}

std::vector<std::string> FakeEnv(Renderer r) {
  std::vector<std::string> env = {"NV_FAKE_REPORT=" + nvtest::TmpDir() + "/renderer.txt"};
  if (r == Renderer::Dies) env.push_back("NV_FAKE_RENDERER=die");
  if (r == Renderer::NoWindow) env.push_back("NV_FAKE_RENDERER=nowindow");
  return env;
}

std::string RendererReport() { return nvtest::ReadFile(nvtest::TmpDir() + "/renderer.txt"); }

// A top-level window of this test process, standing for another program's.
class TestWindow {
 public:
  TestWindow(const std::string& title, int w, int h, bool utf8Title) {
    dpy_ = XOpenDisplay(nullptr);
    if (!dpy_) return;
    win_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 10, 10, w, h, 0, 0,
                               WhitePixel(dpy_, 0));
    if (utf8Title) {
      // As Qt titles its windows: _NET_WM_NAME, and no WM_NAME Latin-1 can hold.
      XChangeProperty(dpy_, win_, XInternAtom(dpy_, "_NET_WM_NAME", False),
                      XInternAtom(dpy_, "UTF8_STRING", False), 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
    } else {
      XStoreName(dpy_, win_, title.c_str());
    }
    // Fixed size, so a window manager keeps what the test asked for.
    XSizeHints hints{};
    hints.flags = PMinSize | PMaxSize;
    hints.min_width = hints.max_width = w;
    hints.min_height = hints.max_height = h;
    XSetWMNormalHints(dpy_, win_, &hints);
    XMapWindow(dpy_, win_);
    XSync(dpy_, False);
  }
  ~TestWindow() {
    Destroy();
    if (dpy_) XCloseDisplay(dpy_);
  }
  void Destroy() {
    if (dpy_ && win_) {
      XDestroyWindow(dpy_, win_);
      XSync(dpy_, False);
      win_ = 0;
    }
  }
  unsigned long id() const { return win_; }

  // Waits until the window is on screen. A window manager that is still
  // starting up may drop the map request: ask again now and then.
  bool WaitViewable() {
    for (int i = 0; i < 400; ++i) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(dpy_, win_, &a) && a.map_state == IsViewable) return true;
      if (i % 20 == 19) {
        XMapWindow(dpy_, win_);
        XSync(dpy_, False);
      }
      nvtest::SleepMs(25);
    }
    return false;
  }

 private:
  Display* dpy_ = nullptr;
  Window win_ = 0;
};

// A key for window w. When the window is focused xdotool sends through
// XTEST, and when the window goes on the press xdotool fails before the
// release: the key then stays down and repeats into the next focused
// window. Release it in any case.
void PressKey(unsigned long w, const std::string& key) {
  nvtest::Sh("xdotool key --window " + std::to_string(w) + " " + key +
             " >/dev/null 2>&1; xdotool keyup " + key + " >/dev/null 2>&1");
}

// --- Mode table -----------------------------------------------------------

struct ModeCase {
  const char* name;
  std::vector<std::string> args;
  bool runs;  // a run starts: size written, renderer started
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class LauncherModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(LauncherModes, DispatchOnTheSecondCharacter) {
  const ModeCase& c = GetParam();
  const std::string dir = MakeAppFolder(Renderer::Fake);
  std::vector<std::string> argv = {dir + kLauncher};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  nvtest::Proc launcher = nvtest::Spawn(argv, FakeEnv(Renderer::Fake));
  if (c.runs) {
    const unsigned long w = nvtest::WaitForWindow(kRendererTitle, 20000);
    ASSERT_NE(w, 0u) << "renderer window never appeared";
    const std::string ini = nvtest::ReadFile(Ini());
    EXPECT_EQ(ini, "[Section]\r\n" + SizeLines());
    EXPECT_TRUE(launcher.Running());
    PressKey(w, "a");
    EXPECT_EQ(launcher.Wait(10000), 0);
    // Started with no arguments; its output goes to the launcher's pipe
    // (closed when its run is over), its error output is the launcher's
    // (here /dev/null).
    const std::string report = RendererReport();
    EXPECT_NE(report.find("argc=1\n"), std::string::npos) << report;
    EXPECT_NE(report.find("stdout=pipe:"), std::string::npos) << report;
    EXPECT_NE(report.find("stderr=/dev/null\n"), std::string::npos) << report;
  } else if (c.args[0].rfind("/c", 0) == 0) {
    // The settings dialog, modal; nothing of a run happens.
    unsigned long dialog = 0;
    for (int i = 0; i < 300 && !dialog && launcher.Running(); ++i)
      dialog = nvtest::WaitForWindow(kDialogTitle, 50);
    if (dialog)
      launcher.Kill(SIGKILL);
    else
      EXPECT_EQ(launcher.Wait(15000), 0);
    EXPECT_EQ(RendererReport(), "");
    EXPECT_EQ(nvtest::ReadFile(Ini()).find("Width"), std::string::npos);
  } else {
    EXPECT_EQ(launcher.Wait(15000), 0);
    EXPECT_EQ(RendererReport(), "");
    EXPECT_EQ(nvtest::ReadFile(Ini()).find("Width"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LauncherModes,
    ::testing::Values(ModeCase{"upper_S", {"/S"}, true}, ModeCase{"lower_s", {"/s"}, true},
                      ModeCase{"dash_s", {"-s"}, true}, ModeCase{"empty", {}, true},
                      ModeCase{"one_char", {"s"}, false}, ModeCase{"other_x", {"/x"}, false},
                      ModeCase{"configure", {"/c:1234"}, false},
                      ModeCase{"preview_no_host", {"/p"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LauncherModesOther, UnknownLetterStillLoadsButStartsNothing) {
  // "/x" creates the folder and reads the settings before it gives up.
  const std::string dir = MakeAppFolder(Renderer::Fake);
  nvtest::Proc launcher = nvtest::Spawn({dir + kLauncher, "/x"}, FakeEnv(Renderer::Fake));
  EXPECT_EQ(launcher.Wait(15000), 0);
  struct stat st {};
  ASSERT_EQ(stat(nv::HandoverFolder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_FALSE(nvtest::Exists(Ini()));
}

TEST(LauncherModesOther, PreviewTouchesNoFileAndEndsForAMissingHost) {
  const std::string dir = MakeAppFolder(Renderer::Absent);
  nvtest::Proc launcher = nvtest::Spawn({dir + kLauncher, "/p", "4194303"});
  EXPECT_EQ(launcher.Wait(15000), 0);
  EXPECT_FALSE(nvtest::Exists(nv::HandoverFolder()));
}

// --- Single instance ------------------------------------------------------------

TEST(LauncherSingleInstance, DialogOrMainWindowRefusesEveryStart) {
  const std::string dir = MakeAppFolder(Renderer::Fake);
  for (const auto& [title, utf8] :
       {std::pair{kDialogTitle, true}, std::pair{std::string(nv::kMainWindowTitle), false}}) {
    TestWindow other(title, 200, 100, utf8);
    ASSERT_NE(nvtest::WaitForWindow(title, 5000), 0u);
    for (const char* mode : {"/s", "/c", "/p"}) {
      std::vector<std::string> argv = {dir + kLauncher, mode};
      if (std::string(mode) == "/p") argv.push_back(std::to_string(other.id()));
      nvtest::Proc launcher = nvtest::Spawn(argv, FakeEnv(Renderer::Fake));
      EXPECT_EQ(launcher.Wait(15000), 0) << title << " " << mode;
    }
  }
  EXPECT_FALSE(nvtest::Exists(nv::HandoverFolder()));
  EXPECT_EQ(RendererReport(), "");
}

// --- Missing renderer ---------------------------------------------------------

TEST(LauncherMissingRenderer, MessageThenEnd) {
  const std::string dir = MakeAppFolder(Renderer::Absent);
  for (const char* mode : {"/s", "/c"}) {
    nvtest::Proc launcher = nvtest::Spawn({dir + kLauncher, mode});
    unsigned long box = 0;
    for (int i = 0; i < 400 && !box; ++i) {
      unsigned long w = nvtest::WaitForWindow("Nivorelle", 50);
      if (w && nvtest::Viewable(w)) box = w;
    }
    ASSERT_NE(box, 0u) << "no message box for " << mode;
    EXPECT_TRUE(launcher.Running());
    // The box takes keys only once it is active: press until it goes.
    for (int i = 0; i < 40 && launcher.Running(); ++i) {
      PressKey(box, "Return");
      launcher.Wait(250);
    }
    EXPECT_EQ(launcher.Wait(5000), 0) << mode;
  }
  // The folder and the settings were dealt with; nothing was written.
  EXPECT_TRUE(nvtest::Exists(nv::HandoverFolder()));
  EXPECT_FALSE(nvtest::Exists(Ini()));
}

// --- Run ------------------------------------------------------------------------------

void ExpectTexture(const std::string& name) {
  nv::renderer::Bitmap bmp;
  ASSERT_TRUE(nv::renderer::ReadBmpFile(nv::HandoverPath(name).c_str(), &bmp)) << name;
  EXPECT_EQ(bmp.width, 256);
  EXPECT_EQ(bmp.height, 256);
  EXPECT_EQ(bmp.bitsPerPixel, 24);
  // Black bands above and below, the note across the middle.
  auto px = [&](int x, int y) { return &bmp.pixels[size_t(y) * bmp.rowBytes + size_t(x) * 3]; };
  EXPECT_LT(px(128, 10)[0] + px(128, 10)[1] + px(128, 10)[2], 30);
  EXPECT_LT(px(128, 245)[0] + px(128, 245)[1] + px(128, 245)[2], 30);
  EXPECT_GT(px(128, 128)[0] + px(128, 128)[1] + px(128, 128)[2], 150);
}

TEST(LauncherRun, EndToEndWithTheRealRenderer) {
  ASSERT_TRUE(nv::CreateHandoverFolder());
  // Left-overs of an earlier run are replaced.
  nvtest::WriteFile(nv::HandoverPath(nv::kFrontTextureName), "old");
  nvtest::WriteFile(nv::HandoverPath(nv::kBackTextureName), "old");
  nvtest::WriteFile(Ini(), "[Section]\r\nNum= 200\r\nWidth= 1\r\n");
  nvtest::Proc launcher = nvtest::Spawn({nvtest::LauncherProgram(), "/s"});
  const unsigned long w = nvtest::WaitForWindow(kRendererTitle, 30000);
  ASSERT_NE(w, 0u);
  EXPECT_EQ(nvtest::ReadFile(Ini()), "[Section]\r\nNum= 200\r\n" + SizeLines());
  ExpectTexture(nv::kFrontTextureName);
  ExpectTexture(nv::kBackTextureName);
  nvtest::SleepMs(1000);  // a few frames
  EXPECT_TRUE(launcher.Running());
  PressKey(w, "a");
  EXPECT_TRUE(nvtest::WaitForNoWindow(kRendererTitle, 10000));
  EXPECT_EQ(launcher.Wait(5000), 0);
}

// A window manager that crashed leaves the root naming its check window,
// which is gone: the run goes on as one without a manager.
TEST(LauncherRun, AfterTheWindowManagerCrashedTheSceneShows) {
  ASSERT_TRUE(nvtest::LeaveStaleWmCheck(nvtest::StaleWm::CrashedManager));
  nvtest::Proc launcher = nvtest::Spawn({nvtest::LauncherProgram(), "/s"});
  const unsigned long w = nvtest::WaitForWindow(kRendererTitle, 30000);
  ASSERT_NE(w, 0u);
  Display* dpy = XOpenDisplay(nullptr);
  ASSERT_NE(dpy, nullptr);
  const nvtest::Rect screen{0, 0, DisplayWidth(dpy, 0), DisplayHeight(dpy, 0)};
  XCloseDisplay(dpy);
  const nvtest::Rect r = nvtest::WaitForGeometry(w, screen, 20000);
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.y, 0);
  EXPECT_EQ(r.width, screen.width);
  EXPECT_EQ(r.height, screen.height);
  long lit = 0;
  for (int i = 0; i < 300 && lit <= 3000 && launcher.Running(); ++i) {
    lit = nvtest::LitPixels(nvtest::Grab(0));
    if (lit <= 3000) nvtest::SleepMs(50);
  }
  EXPECT_GT(lit, 3000);
  EXPECT_TRUE(launcher.Running());
  PressKey(w, "a");
  EXPECT_TRUE(nvtest::WaitForNoWindow(kRendererTitle, 10000));
  EXPECT_EQ(launcher.Wait(5000), 0);
}

TEST(LauncherRun, RendererThatCannotStartOrDiesEarlyEndsTheRun) {
  for (Renderer r : {Renderer::NotExecutable, Renderer::Dies}) {
    const std::string dir = MakeAppFolder(r);
    nvtest::Proc launcher = nvtest::Spawn({dir + kLauncher, "/s"}, FakeEnv(r));
    // Well before the grace period: nothing is left to wait for.
    EXPECT_EQ(launcher.Wait(8000), 0);
    EXPECT_EQ(nvtest::ReadFile(Ini()), "[Section]\r\n" + SizeLines());
  }
}

TEST(LauncherRun, RendererWithoutWindowEndsAfterGracePeriod) {
  // Shortened through the launcher's test seam; the ten seconds it has
  // otherwise are the liveness poll's own test.
  constexpr int kGraceMs = 2500;
  const std::string dir = MakeAppFolder(Renderer::NoWindow);
  std::vector<std::string> env = FakeEnv(Renderer::NoWindow);
  env.push_back("NV_TEST_RENDERER_GRACE_MS=" + std::to_string(kGraceMs));
  const int64_t spawned = nvtest::MonotonicNs();
  nvtest::Proc launcher = nvtest::Spawn({dir + kLauncher}, env);
  EXPECT_EQ(launcher.Wait(30000), 0);
  // The renderer starts after the load steps' pause of 500 ms, and the grace
  // counts from there.
  EXPECT_GE((nvtest::MonotonicNs() - spawned) / 1000000, 500 + kGraceMs)
      << "ended before the renderer could show its window";
  // The windowless stand-in does not outlive the run.
  const std::string report = RendererReport();
  const size_t at = report.find("pid=");
  ASSERT_NE(at, std::string::npos) << report;
  const pid_t pid = std::atoi(report.c_str() + at + 4);
  const bool gone = kill(pid, 0) != 0;
  if (!gone) kill(pid, SIGKILL);
  EXPECT_TRUE(gone) << "left behind";
}

TEST(LauncherRun, TerminationSignalsRunTheEndSteps) {
  const std::string dir = MakeAppFolder(Renderer::Fake);
  int started = 0;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    nvtest::Proc launcher = nvtest::Spawn({dir + kLauncher, "/s"}, FakeEnv(Renderer::Fake));
    // This run's renderer has started (so the run form is loaded) and shows its window.
    ++started;
    auto count = [] {
      const std::string r = RendererReport();
      int n = 0;
      for (size_t p = 0; (p = r.find("argc=", p)) != std::string::npos; ++p) ++n;
      return n;
    };
    for (int i = 0; i < 400 && count() < started; ++i) nvtest::SleepMs(50);
    ASSERT_EQ(count(), started);
    const unsigned long w = nvtest::WaitForWindow(kRendererTitle, 20000);
    ASSERT_NE(w, 0u);
    launcher.Kill(sig);
    // The end steps finish with a normal exit, not death by the signal.
    EXPECT_EQ(launcher.Wait(10000), 0) << sig;
    PressKey(w, "a");
    EXPECT_TRUE(nvtest::WaitForNoWindow(kRendererTitle, 10000));
  }
}

// --- Preview -----------------------------------------------------------------------

class LauncherPreview : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(LauncherPreview, PictureUnscaledTopLeftOnBlackUntilHostGoes) {
  const auto [hw, hh] = GetParam();
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);  // for the JPEG reader
  const QImage expected(QStringLiteral(NV_ASSETS_DIR "/bill/preview.jpg"));
  ASSERT_EQ(expected.size(), QSize(152, 112));
  // Preview needs neither the renderer nor any file.
  const std::string dir = MakeAppFolder(Renderer::Absent);
  TestWindow host("host", hw, hh, false);
  ASSERT_NE(nvtest::WaitForWindow("host", 5000), 0u);
  // A window manager maps it in its own time; a grab before that fails.
  ASSERT_TRUE(host.WaitViewable());
  nvtest::Proc launcher = nvtest::Spawn({dir + kLauncher, "/p", std::to_string(host.id())});

  auto matches = [&](const nvtest::Image& img, int* bad) {
    *bad = 0;
    if (img.width != hw || img.height != hh) return false;
    for (int y = 0; y < hh; ++y) {
      for (int x = 0; x < hw; ++x) {
        const uint8_t* p = img.At(x, y);
        QRgb want = (x < 152 && y < 112) ? expected.pixel(x, y) : qRgb(0, 0, 0);
        if (std::abs(p[0] - qRed(want)) > 8 || std::abs(p[1] - qGreen(want)) > 8 ||
            std::abs(p[2] - qBlue(want)) > 8)
          ++*bad;
      }
    }
    return *bad == 0;
  };
  int bad = -1;
  bool ok = false;
  for (int i = 0; i < 600 && !ok; ++i) {
    nvtest::SleepMs(50);
    ok = matches(nvtest::Grab(host.id()), &bad);
  }
  EXPECT_TRUE(ok) << bad << " pixels differ";
  EXPECT_TRUE(launcher.Running());
  host.Destroy();
  EXPECT_EQ(launcher.Wait(5000), 0);
  EXPECT_FALSE(nvtest::Exists(nv::HandoverFolder()));
}

INSTANTIATE_TEST_SUITE_P(Hosts, LauncherPreview,
                         ::testing::Values(std::pair{152, 112}, std::pair{320, 240}),
                         [](const auto& info) {
                           return std::to_string(info.param.first) + "x" +
                                  std::to_string(info.param.second);
                         });

}  // namespace
