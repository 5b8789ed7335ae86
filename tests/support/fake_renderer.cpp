// A light stand-in for the renderer, for tests about the launcher rather
// than the picture. Without arguments: a window titled like the renderer's
// (WM_NAME only, as freeglut sets it) that ends on a key. With --window-id:
// no window, it waits for a signal. Either way SIGTERM, SIGINT and SIGHUP
// end it with status 0.
//
// NV_FAKE_RENDERER picks a behaviour: "die" ends at once, "nowindow" lives
// without a window, "stubborn" ignores SIGTERM (noted, not obeyed),
// "complain" says why on stderr and exits 1. NV_FAKE_REPORT names a file
// that receives how it was started (argv, the files of its standard
// streams, pid and parent) and how it ended. NV_FAKE_SEEN names files
// (colon-separated) whose sizes at its start it reports, -1 when missing.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/contract.h"

namespace {

char reportPath[1024];
bool stubborn = false;

// Safe inside a signal handler.
void Append(const char* text) {
  if (!reportPath[0]) return;
  const int fd = open(reportPath, O_WRONLY | O_APPEND | O_CREAT, 0644);
  if (fd < 0) return;
  [[maybe_unused]] ssize_t n = write(fd, text, strlen(text));
  close(fd);
}

void Note(const char* what) {
  std::string line = std::string("end=") + what + "\n";
  Append(line.c_str());
}

void OnSignal(int sig) {
  const char* name = sig == SIGTERM ? "SIGTERM" : sig == SIGINT ? "SIGINT" : "SIGHUP";
  if (stubborn && sig == SIGTERM) {
    Append("ignored=SIGTERM\n");
    return;
  }
  Append("end=");
  Append(name);
  Append("\n");
  _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  const char* mode = std::getenv("NV_FAKE_RENDERER");
  const std::string m = mode ? mode : "";
  stubborn = m == "stubborn";
  if (const char* report = std::getenv("NV_FAKE_REPORT"))
    std::snprintf(reportPath, sizeof reportPath, "%s", report);

  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);

  std::string window;
  for (int i = 1; i + 1 < argc; ++i)
    if (!std::strcmp(argv[i], "--window-id")) window = argv[i + 1];

  if (reportPath[0]) {
    char out[512] = {0}, err[512] = {0}, in[512] = {0};
    [[maybe_unused]] ssize_t a = readlink("/proc/self/fd/0", in, sizeof in - 1);
    [[maybe_unused]] ssize_t b = readlink("/proc/self/fd/1", out, sizeof out - 1);
    [[maybe_unused]] ssize_t c = readlink("/proc/self/fd/2", err, sizeof err - 1);
    std::string text = "argc=" + std::to_string(argc) + "\n";
    for (int i = 1; i < argc; ++i) text += "argv" + std::to_string(i) + "=" + argv[i] + "\n";
    text += std::string("stdin=") + in + "\nstdout=" + out + "\nstderr=" + err +
            "\npid=" + std::to_string(getpid()) + "\nppid=" + std::to_string(getppid()) + "\n";
    if (const char* seen = std::getenv("NV_FAKE_SEEN")) {
      const std::string list = seen;
      for (size_t at = 0; at <= list.size();) {
        size_t colon = list.find(':', at);
        if (colon == std::string::npos) colon = list.size();
        struct stat st {};
        const std::string path = list.substr(at, colon - at);
        text += "seen=" + std::to_string(stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1L) +
                "\n";
        at = colon + 1;
      }
    }
    Append(text.c_str());
  }
  if (m == "die") return 1;
  if (m == "complain") {
    std::fprintf(stderr, "fake renderer: no usable GLX visual\n");
    return 1;
  }
  if (m == "nowindow") {
    sleep(30);
    return 0;
  }
  if (!window.empty()) {
    for (;;) pause();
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
