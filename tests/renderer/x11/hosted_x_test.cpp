// The renderer drawing into a window it does not own (--window-id), as a
// screen-saver host starts it: host windows made here with Xlib, of a GL
// visual and of one GL cannot draw into, watched through X and the probe.
#include <gtest/gtest.h>

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <set>
#include <string>

#include "tests/support/renderer_support.h"

namespace {

// A connection of the test's own for the host windows.
class HostedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host windows belong to this connection, not to the renderer's, so the renderer meets
    // them as another client's windows.
    dpy_ = XOpenDisplay(nullptr);
    ASSERT_NE(dpy_, nullptr);
    dir_ = nvtest::TmpDir() + "/probe";
  }
  // Runs after a failed SetUp too, hence the null check. Closing the connection also makes the
  // server destroy the host windows a test left behind.
  void TearDown() override {
    if (dpy_) XCloseDisplay(dpy_);
  }

  // A visual GL draws into: double-buffered RGBA with depth.
  XVisualInfo* GlVisual() {
    // GLX_RGBA and GLX_DOUBLEBUFFER are flags without a value, GLX_DEPTH_SIZE takes the 1 after it
    // as a minimum, and None ends the list. The result is null when nothing matches, and otherwise
    // the caller frees it.
    int attrs[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_DEPTH_SIZE, 1, None};
    return glXChooseVisual(dpy_, DefaultScreen(dpy_), attrs);
  }

  // A TrueColor visual the scene cannot use directly (single-buffered or
  // without depth, or no GL at all); nullptr when the server has none.
  XVisualInfo* NonGlVisual() {
    XVisualInfo templ{};
    templ.screen = DefaultScreen(dpy_);
    templ.c_class = TrueColor;
    int n = 0;
    XVisualInfo* all = XGetVisualInfo(dpy_, VisualScreenMask | VisualClassMask, &templ, &n);
    XVisualInfo* found = nullptr;
    for (int i = 0; i < n && !found; ++i) {
      int gl = 0, db = 0, depth = 0;
      glXGetConfig(dpy_, &all[i], GLX_USE_GL, &gl);
      glXGetConfig(dpy_, &all[i], GLX_DOUBLEBUFFER, &db);
      glXGetConfig(dpy_, &all[i], GLX_DEPTH_SIZE, &depth);
      // Values GLX does not report stay 0 and so count as unusable. A 24-bit visual with gl 1, db
      // 1, depth 0 is taken; one with gl 1, db 1, depth 24 is passed over. Asking for depth 24
      // also leaves out the 32-bit visuals with alpha.
      if (all[i].depth == 24 && !(gl && db && depth > 0)) {
        // The list is freed as one block below, so the entry found has to be copied out; the
        // caller owns the copy.
        found = static_cast<XVisualInfo*>(malloc(sizeof(XVisualInfo)));
        *found = all[i];
      }
    }
    if (all) XFree(all);
    return found;
  }

  Window MakeHost(XVisualInfo* vi, int w, int h) {
    XSetWindowAttributes sa{};
    // A window whose visual differs from its parent's needs a colormap of that visual and a border
    // pixel of its own. Left at their defaults, both are taken from the parent, and XCreateWindow
    // fails with BadMatch.
    sa.colormap = XCreateColormap(dpy_, DefaultRootWindow(dpy_), vi->visual, AllocNone);
    sa.border_pixel = 0;
    sa.background_pixel = 0;
    const Window win = XCreateWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, unsigned(w), unsigned(h),
                                     0, vi->depth, InputOutput, vi->visual,
                                     CWColormap | CWBorderPixel | CWBackPixel, &sa);
    XMapWindow(dpy_, win);
    XSync(dpy_, False);
    // Mapping may pass through a window manager, so it is polled for up to 200 x 10 ms, two
    // seconds. The window is returned even if it has not become viewable by then.
    for (int i = 0; i < 200; ++i) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(dpy_, win, &a) && a.map_state == IsViewable) break;
      nvtest::SleepMs(10);
    }
    return win;
  }

  std::set<Window> Children(Window parent) {
    Window root = 0, par = 0, *kids = nullptr;
    unsigned int n = 0;
    // XQueryTree lists children in stacking order. A set drops that order, so two snapshots
    // compare equal even if windows were raised or lowered in between.
    std::set<Window> out;
    if (XQueryTree(dpy_, parent, &root, &par, &kids, &n)) {
      out.insert(kids, kids + n);
      if (kids) XFree(kids);
    }
    return out;
  }

  nvtest::Proc StartOn(Window host) {
    char id[32];
    // Hexadecimal here; the test that kills its X server passes the id in decimal, so both
    // spellings are used.
    std::snprintf(id, sizeof id, "0x%lx", host);
    return nvtest::SpawnRenderer({"--window-id", id}, dir_);
  }

  // Waits for lit pixels in the part of the host's picture given; the count.
  long WaitForLit(Window host, int x, int y, nvtest::Proc& proc, long want = 500) {
    long lit = 0;
    // Gives up after 300 rounds of 50 ms, about 15 seconds plus the grabs, or as soon as the
    // renderer ends. The last count is returned either way, so a failed expectation shows how far
    // the drawing got. A grab without a picture counts as 0.
    for (int i = 0; i < 300 && lit < want && proc.Running(); ++i) {
      nvtest::SleepMs(50);
      const nvtest::Image img = nvtest::Grab(host);
      lit = img.width ? nvtest::LitPixels(img, x, y) : 0;
    }
    return lit;
  }

  Display* dpy_ = nullptr;
  std::string dir_;
};

enum class HostVisual { Gl, NonGl };

class HostedVisual : public HostedTest, public ::testing::WithParamInterface<HostVisual> {};

TEST_P(HostedVisual, DrawsIntoTheHostFollowsItsSizeAndMakesNoTopLevelWindow) {
  XVisualInfo* vi = GetParam() == HostVisual::Gl ? GlVisual() : NonGlVisual();
  if (!vi) GTEST_SKIP() << "this X server offers no TrueColor visual that GL cannot use";
  const Window host = MakeHost(vi, 320, 240);
  XFree(vi);
  // Taken once the host is mapped and before the renderer starts, so the host itself is in the set
  // and a later difference points to a new top-level window.
  const std::set<Window> before = Children(DefaultRootWindow(dpy_));

  nvtest::Proc proc = StartOn(host);
  ASSERT_TRUE(nvtest::WaitForFile(dir_ + "/first-frame", proc, 30000))
      << nvtest::ReadFile(dir_ + "/log");
  EXPECT_GT(WaitForLit(host, 0, 0, proc), 500);
  EXPECT_EQ(Children(DefaultRootWindow(dpy_)), before) << "a window of the renderer's own";
  // Its own visual where GL can draw there, a child covering it where not.
  const std::set<Window> inside = Children(host);
  // Fatal, because the checks below take the child from the set's first element.
  ASSERT_EQ(inside.size(), GetParam() == HostVisual::Gl ? 0u : 1u);
  // The child holds only the buffers the scene needs: multisampling would
  // cost the host's machine several times the memory and CPU at full screen.
  if (!inside.empty()) {
    XWindowAttributes attr{};
    ASSERT_TRUE(XGetWindowAttributes(dpy_, *inside.begin(), &attr));
    XVisualInfo templ{};
    // The window's attributes give only a Visual, while glXGetConfig wants an XVisualInfo, so the
    // visual is looked up again by its id.
    templ.visualid = XVisualIDFromVisual(attr.visual);
    int n = 0;
    XVisualInfo* child = XGetVisualInfo(dpy_, VisualIDMask, &templ, &n);
    ASSERT_NE(child, nullptr);
    // The starting values fail the expectations below, so a query that sets nothing cannot pass
    // for a good answer.
    int sampleBuffers = -1, doubleBuffer = 0, depth = 0;
    glXGetConfig(dpy_, child, GLX_SAMPLE_BUFFERS, &sampleBuffers);
    glXGetConfig(dpy_, child, GLX_DOUBLEBUFFER, &doubleBuffer);
    glXGetConfig(dpy_, child, GLX_DEPTH_SIZE, &depth);
    XFree(child);
    EXPECT_EQ(sampleBuffers, 0);
    EXPECT_TRUE(doubleBuffer);
    EXPECT_GT(depth, 0);
  }

  // Bigger: the scene reaches the new right and bottom parts.
  XResizeWindow(dpy_, host, 640, 480);
  XSync(dpy_, False);
  // The host was 320x240, so x from 320 and y from 240 lie wholly outside the old picture. Bills
  // lit there show that the scene follows the new size.
  EXPECT_GT(WaitForLit(host, 320, 0, proc), 500);
  EXPECT_GT(WaitForLit(host, 0, 240, proc), 500);
  if (!inside.empty()) {
    // X does not resize a child along with its parent: the child reaches 640x480 only if the
    // renderer resizes it, which may come some time after the host's change.
    const nvtest::Rect r = nvtest::WaitForGeometry(*inside.begin(), {0, 0, 640, 480}, 10000);
    EXPECT_EQ(r.width, 640);
    EXPECT_EQ(r.height, 480);
  }
  EXPECT_EQ(Children(DefaultRootWindow(dpy_)), before);
  // Checked before the signal, so that the status below is the answer to SIGTERM and not that of a
  // run which had already ended.
  ASSERT_TRUE(proc.Running());
  proc.Kill(SIGTERM);
  EXPECT_EQ(proc.Wait(20000), 0);
}

INSTANTIATE_TEST_SUITE_P(Visuals, HostedVisual,
                         ::testing::Values(HostVisual::Gl, HostVisual::NonGl), [](const auto& info) {
                           return std::string(info.param == HostVisual::Gl ? "gl" : "non_gl");
                         });

class HostedSignal : public HostedTest, public ::testing::WithParamInterface<int> {};

TEST_P(HostedSignal, EndsWithStatusZero) {
  XVisualInfo* vi = GlVisual();
  ASSERT_NE(vi, nullptr);
  const Window host = MakeHost(vi, 320, 240);
  XFree(vi);
  nvtest::Proc proc = StartOn(host);
  ASSERT_TRUE(nvtest::WaitForFile(dir_ + "/first-frame", proc, 30000));
  // Lets the run get past its first frame, so the signal does not arrive right at the end of
  // start-up.
  nvtest::SleepMs(200);
  proc.Kill(GetParam());
  EXPECT_EQ(proc.Wait(20000), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, HostedSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP), [](const auto& info) {
      return std::string(info.param == SIGTERM ? "term" : info.param == SIGINT ? "int" : "hup");
    });

// Text that is not a number reads as 0, which is near none of the expected ratios.
double AspectOf(const std::string& path) { return std::atof(nvtest::ReadFile(path).c_str()); }

TEST_F(HostedTest, ProjectionFixedAtFourToThreeUnlessKeepAspect) {
  // With the aspect kept, 800x200 gives 4 and 400x400 gives 1; fixed, both sizes give 4/3. The
  // last case sets the file and the option against each other, and the option has to win.
  struct {
    const char* key;
    const char* option;   // after the window id, over the file's key
    double wide, square;  // in 800x200, then resized to 400x400
  } cases[] = {{nullptr, nullptr, 4.0 / 3.0, 4.0 / 3.0},
               {"KeepAspect= 0", nullptr, 4.0 / 3.0, 4.0 / 3.0},
               {"KeepAspect= 1", nullptr, 4.0, 1.0},
               {"KeepAspect= 0", "--keep-aspect", 4.0, 1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key ? c.key : "no key") + " " + (c.option ? c.option : ""));
    std::vector<std::string> lines = {"Num= 300"};
    if (c.key) lines.push_back(c.key);
    nvtest::WriteRendererSettings(lines);
    XVisualInfo* vi = GlVisual();
    ASSERT_NE(vi, nullptr);
    const Window host = MakeHost(vi, 800, 200);
    XFree(vi);
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", host);
    std::vector<std::string> args = {"--window-id", id};
    if (c.option) args.push_back(c.option);
    // Frame 5 is taken at the first size. The resize is sent only once its file is there, and
    // frame 90 leaves the renderer many frames to take up the new size.
    nvtest::Proc proc = nvtest::SpawnRenderer(args, dir_, "5,90");
    ASSERT_TRUE(nvtest::WaitForFile(dir_ + "/frame-5.aspect", proc, 30000));
    EXPECT_NEAR(AspectOf(dir_ + "/frame-5.aspect"), c.wide, 1e-3);
    XResizeWindow(dpy_, host, 400, 400);
    XSync(dpy_, False);
    ASSERT_TRUE(nvtest::WaitForFile(dir_ + "/frame-90.aspect", proc, 30000));
    EXPECT_NEAR(AspectOf(dir_ + "/frame-90.aspect"), c.square, 1e-3);
    // In the fixed cases the ratio is the same before and after, so only the picture's width
    // proves that frame 90 was drawn at the new size.
    EXPECT_EQ(nvtest::ReadPpm(dir_ + "/frame-90.ppm").width, 400);
    proc.Kill(SIGTERM);
    EXPECT_EQ(proc.Wait(20000), 0);
    // Destroyed only after the renderer has ended, since losing the host is itself a reason to end
    // and would blur what the status answers.
    XDestroyWindow(dpy_, host);
  }
}

TEST_F(HostedTest, EndsWhenTheHostWindowIsDestroyed) {
  // A host GL cannot draw into is preferred: there the renderer has a child window of its own,
  // which the server destroys together with the host.
  XVisualInfo* vi = NonGlVisual();
  if (!vi) vi = GlVisual();
  ASSERT_NE(vi, nullptr);
  const Window host = MakeHost(vi, 320, 240);
  XFree(vi);
  nvtest::Proc proc = StartOn(host);
  ASSERT_TRUE(nvtest::WaitForFile(dir_ + "/first-frame", proc, 30000));
  XDestroyWindow(dpy_, host);
  // Without this the destroy request could stay in Xlib's output buffer while the test waits for
  // the renderer.
  XSync(dpy_, False);
  EXPECT_EQ(proc.Wait(20000), 0);
}

TEST_F(HostedTest, EndsWhenTheXServerGoes) {
  // A server of the test's own, as killing the one the fixture is connected to would take dpy_
  // with it.
  nvtest::PrivateXvfb server({"+extension", "GLX"});
  ASSERT_TRUE(server.ok());
  Display* other = XOpenDisplay(server.display().c_str());
  ASSERT_NE(other, nullptr);
  const std::string root = std::to_string(DefaultRootWindow(other));
  // Closed before the server is killed: Xlib's default handling of a lost connection ends the
  // whole process, which here would be the test.
  XCloseDisplay(other);
  // Into that server's root window, in decimal.
  nvtest::Proc proc = nvtest::SpawnRenderer({"--window-id", root}, dir_, "", "",
                                            {"DISPLAY=" + server.display()});
  ASSERT_TRUE(nvtest::WaitForFile(dir_ + "/first-frame", proc, 30000))
      << nvtest::ReadFile(dir_ + "/log");
  server.Kill();
  // Xlib's own exit on a lost connection has status 1, so 0 means the renderer handles the loss as
  // a normal end.
  EXPECT_EQ(proc.Wait(20000), 0);
}

TEST_F(HostedTest, RefusesAWindowThatIsNotThere) {
  // A well-formed id with no window behind it, a number with letters after it, which a lenient
  // parser would read as 12, and zero, which X uses for no window.
  struct {
    const char* id;
    const char* says;
  } cases[] = {{"0x1ffffff0", "no window 0x1ffffff0"},
               {"12ab", "not a window id: \"12ab\""},
               {"0", "not a window id"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string err = nvtest::TmpDir() + "/err";
    // Only stderr goes to the file, so the message has to be written there; the status has to be
    // exactly 1.
    EXPECT_EQ(nvtest::Sh("'" + nvtest::RendererPath() + "' --window-id " + c.id + " 2>'" + err +
                         "' >/dev/null"),
              1);
    EXPECT_NE(nvtest::ReadFile(err).find(c.says), std::string::npos) << nvtest::ReadFile(err);
  }
}

}  // namespace
