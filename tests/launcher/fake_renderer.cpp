// A light stand-in for the renderer, for tests about the launcher rather
// than the picture: a window titled like the renderer's (WM_NAME only, as
// freeglut sets it) that ends on a key. NV_FAKE_RENDERER picks a failure:
// "die" ends at once, "nowindow" lives without a window. NV_FAKE_REPORT
// names a file that receives how it was started.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "platform/contract.h"

namespace {
void Note(const char* what) {
  if (const char* report = std::getenv("NV_FAKE_REPORT")) {
    if (FILE* f = std::fopen(report, "a")) {
      std::fprintf(f, "end=%s\n", what);
      std::fclose(f);
    }
  }
}
}  // namespace

int main(int argc, char** argv) {
  (void)argv;
  const char* mode = std::getenv("NV_FAKE_RENDERER");
  const std::string m = mode ? mode : "";
  if (const char* report = std::getenv("NV_FAKE_REPORT")) {
    char out[512] = {0}, err[512] = {0}, in[512] = {0};
    [[maybe_unused]] ssize_t a = readlink("/proc/self/fd/0", in, sizeof in - 1);
    [[maybe_unused]] ssize_t b = readlink("/proc/self/fd/1", out, sizeof out - 1);
    [[maybe_unused]] ssize_t c = readlink("/proc/self/fd/2", err, sizeof err - 1);
    if (FILE* f = std::fopen(report, "a")) {
      std::fprintf(f, "argc=%d\nstdin=%s\nstdout=%s\nstderr=%s\npid=%d\n", argc, in, out, err,
                   int(getpid()));
      std::fclose(f);
    }
  }
  if (m == "die") return 1;
  if (m == "nowindow") {
    sleep(30);
    return 0;
  }
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    Note("no display");
    return 2;
  }
  // Screen-sized like the real one, so the pointer is over it for keys.
  const int scr = DefaultScreen(dpy);
  Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, DisplayWidth(dpy, scr),
                                 DisplayHeight(dpy, scr), 0, 0, 0);
  XStoreName(dpy, w, nv::kRendererWindowTitle);
  XSelectInput(dpy, w, KeyPressMask);
  XMapWindow(dpy, w);
  XFlush(dpy);
  for (;;) {
    XEvent ev;
    XNextEvent(dpy, &ev);
    if (ev.type == KeyPress) break;
  }
  Note("key");
  XDestroyWindow(dpy, w);
  XCloseDisplay(dpy);
  return 0;
}
