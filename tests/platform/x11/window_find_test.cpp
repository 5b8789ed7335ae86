// Window lookup against real windows made by another process, with and
// without a window manager (the same tests run in both worlds).
#include <gtest/gtest.h>

#include "platform/x11/window_find.h"
#include "tests/support/nvtest.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// A child process showing one window per title: the first with WM_NAME only
// (as freeglut names its window), the rest with UTF-8 names as Qt sets them.
// It keeps them until its pipe closes.
class WindowMaker {
 public:
  // The child opens its own Display after the fork, since two processes cannot share one Xlib
  // connection. The constructor returns without waiting for the windows, so a test must poll for
  // them.
  explicit WindowMaker(std::vector<std::string> titles) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      // The child drops its copy of the write end; while it held one, its read below would never
      // see end of file.
      close(fds[1]);
      Display* dpy = XOpenDisplay(nullptr);
      if (!dpy) _exit(2);
      for (size_t i = 0; i < titles.size(); ++i) {
        Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 10, 10, 200, 100, 0, 0, 0);
        if (i == 0) {
          XStoreName(dpy, w, titles[i].c_str());
        } else {
          Xutf8SetWMProperties(dpy, w, titles[i].c_str(), nullptr, nullptr, 0, nullptr, nullptr,
                               nullptr);
          XChangeProperty(dpy, w, XInternAtom(dpy, "_NET_WM_NAME", False),
                          XInternAtom(dpy, "UTF8_STRING", False), 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(titles[i].data()),
                          int(titles[i].size()));
        }
        XMapWindow(dpy, w);
      }
      // Sends the buffered requests and waits for the server. The child makes no Xlib call after
      // this, so requests left in the buffer would stay there.
      XSync(dpy, False);
      char c;
      while (read(fds[0], &c, 1) > 0) {
      }
      // _exit skips the exit handlers and stdio buffers copied from the test process. The
      // connection closes with the process, and the server then destroys the windows.
      _exit(0);
    }
    close(fds[0]);
    pipe_ = fds[1];
  }
  ~WindowMaker() { Close(); }
  // The pipe must close before waitpid, because the child leaves only at end of file. Setting
  // pipe_ to -1 lets the destructor follow an explicit Close without closing or waiting twice.
  void Close() {
    if (pipe_ >= 0) {
      close(pipe_);
      pipe_ = -1;
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  pid_t pid_ = -1;
  int pipe_ = -1;
};

TEST(WindowFind, ExactTitlesFromAnotherProcess) {
  WindowMaker maker({nv::kRendererWindowTitle, nv::kDialogWindowTitle, "Bill_Main"});
  ASSERT_NE(nvtest::WaitForWindow(nv::kRendererWindowTitle, 10000), 0u);
  ASSERT_NE(nvtest::WaitForWindow(nv::kDialogWindowTitle, 10000), 0u);
  EXPECT_NE(nvtest::WaitForWindow("Bill_Main", 10000), 0u);
  for (const char* near : {"Tavorine_V", "Tavorine_VC ", "tavorine_vc", "Nivorelle", "■Nivorelle",
                           nv::kMainWindowTitle, ""}) {
    EXPECT_FALSE(nv::x11::WindowWithTitleExists(near)) << '"' << near << '"';
  }
  // Still found after the near misses, so those were not refused merely because the windows had
  // gone.
  EXPECT_TRUE(nv::x11::WindowWithTitleExists(nv::kDialogWindowTitle));
  maker.Close();
  // The child has been reaped by now, but the server drops its windows in its own time, hence the
  // polling.
  EXPECT_TRUE(nvtest::WaitForNoWindow(nv::kRendererWindowTitle, 10000));
  EXPECT_TRUE(nvtest::WaitForNoWindow(nv::kDialogWindowTitle, 10000));
}

TEST(WindowFind, TitleReadsBothNameProperties) {
  WindowMaker maker({"plain name", "名前 ﾃｽﾄ"});
  Display* dpy = XOpenDisplay(nullptr);
  ASSERT_NE(dpy, nullptr);
  unsigned long a = nvtest::WaitForWindow("plain name", 10000);
  unsigned long b = nvtest::WaitForWindow("名前 ﾃｽﾄ", 10000);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_EQ(nv::x11::WindowTitle(dpy, a), "plain name");
  EXPECT_EQ(nv::x11::WindowTitle(dpy, b), "名前 ﾃｽﾄ");
  EXPECT_EQ(nv::x11::FindWindowByTitle(dpy, "名前 ﾃｽﾄ"), b);
  XCloseDisplay(dpy);
}

}  // namespace
