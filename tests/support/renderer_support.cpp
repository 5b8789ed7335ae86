/*
 * Runs the renderer with the frame probe preloaded, judges the pictures it leaves behind, and
 * prepares unusual X surroundings for it. SpawnRenderer empties the folder the probe is pointed
 * at, ReadPpm loads a picture from a file, and LitPixels and HalvesDiffer reduce one to a count.
 * LeaveStaleWmCheck opens and closes an X connection of its own, and PrivateXvfb owns a second
 * server until Kill or its destructor.
 */
#include "tests/support/renderer_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

#include "platform/handover.h"

namespace nvtest {

std::string RendererPath() { return BinDir() + "/Nivorelle.dll"; }

void WriteRendererSettings(const std::vector<std::string>& lines) {
  // Must come first: WriteFile throws when it cannot open the file.
  nv::CreateHandoverFolder();
  std::string text = "[Section]\r\n";
  for (const std::string& l : lines) text += l + "\r\n";
  WriteFile(nv::HandoverPath(nv::kSettingsFileName), text);
}

Proc SpawnRenderer(const std::vector<std::string>& args, const std::string& dir,
                   const std::string& grab, const std::string& fps,
                   const std::vector<std::string>& env) {
  // A fresh folder: no file of an earlier run may answer for this one.
  Sh("rm -rf '" + dir + "' && mkdir -p '" + dir + "'");
  std::vector<std::string> argv = {RendererPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> e = {std::string("LD_PRELOAD=") + NV_FRAME_PROBE, "NV_PROBE_DIR=" + dir};
  if (!grab.empty()) e.push_back("NV_PROBE_GRAB=" + grab);
  if (!fps.empty()) e.push_back("NV_PROBE_FPS=" + fps);
  // The caller's entries come last, so they win over the ones above. LD_PRELOAD is the exception:
  // Spawn puts the caller's library in front of the probe and keeps both.
  e.insert(e.end(), env.begin(), env.end());
  return Spawn(argv, e, dir + "/log");
}

Image ReadPpm(const std::string& path) {
  Image img;
  const std::string data = ReadFile(path);
  int w = 0, h = 0, max = 0, used = 0;
  // %n stores how many characters were read and is not counted in the result, hence 3.
  if (std::sscanf(data.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3) return img;
  // One whitespace byte separates the header from the pixels: "P6 640 480 255" is 14 characters,
  // so the pixels start at 15.
  ++used;
  // A file cut short, perhaps still being written, gives the empty image and not a partial one.
  if (data.size() < size_t(used) + size_t(w) * h * 3) return img;
  img.width = w;
  img.height = h;
  img.rgb.assign(data.begin() + used, data.begin() + used + size_t(w) * h * 3);
  return img;
}

long LitPixels(const Image& img, int x0, int y0, int w, int h) {
  if (w == 0) w = img.width - x0;
  if (h == 0) h = img.height - y0;
  long lit = 0;
  for (int y = y0; y < y0 + h && y < img.height; ++y) {
    for (int x = x0; x < x0 + w && x < img.width; ++x) {
      const uint8_t* p = img.At(x, y);
      // The sum of the channels decides: (8, 8, 8) makes 24 and counts, (10, 10, 3) makes 23 and
      // does not.
      lit += p[0] + p[1] + p[2] >= 24;
    }
  }
  return lit;
}

namespace {

Window RootWmCheck(Display* dpy) {
  Atom type = None;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  Window w = None;
  if (XGetWindowProperty(dpy, DefaultRootWindow(dpy),
                         XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False,
                         XA_WINDOW, &type, &format, &n, &after, &data) == Success &&
      data && n == 1 && format == 32) {
    // Xlib delivers items of format 32 as longs, even where a long has 64 bits, so the data is
    // read as unsigned long.
    w = Window(reinterpret_cast<unsigned long*>(data)[0]);
  }
  if (data) XFree(data);
  return w;
}

// An X error handler gets no argument of the caller's, so the answer travels through this flag.
bool xErrorSeen = false;
int NoteXError(Display*, XErrorEvent*) {
  xErrorSeen = true;
  return 0;
}

// Asks for the window's attributes and takes an X error as the sign that it is gone. The first
// XSync delivers older errors before the flag is cleared, so they are not blamed on w; the last
// one brings in this request's errors before the previous handler returns.
bool WindowIdExists(Display* dpy, Window w) {
  XSync(dpy, False);
  xErrorSeen = false;
  auto* previous = XSetErrorHandler(NoteXError);
  XWindowAttributes attributes;
  XGetWindowAttributes(dpy, w, &attributes);
  XSync(dpy, False);
  XSetErrorHandler(previous);
  return !xErrorSeen;
}

// Polls until the root names a window that passes the check, or 10 s.
template <typename Check>
bool WaitForRootWmCheck(Display* dpy, Check check) {
  for (int i = 0; i < 400; ++i) {
    const Window w = RootWmCheck(dpy);
    if (w != None && check(w)) return true;
    SleepMs(25);
  }
  return false;
}

}  // namespace

bool LeaveStaleWmCheck(StaleWm how) {
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return false;
  const Window root = DefaultRootWindow(dpy);
  if (how == StaleWm::DestroyedWindow) {
    // As a manager sets it up: the root and the window itself name it.
    Window w = XCreateSimpleWindow(dpy, root, -10, -10, 1, 1, 0, 0, 0);
    const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
    for (Window on : {root, w}) {
      XChangeProperty(dpy, on, check, XA_WINDOW, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&w), 1);
    }
    // The root's property outlives the window it names, which is the stale state wanted.
    XDestroyWindow(dpy, w);
    XSync(dpy, False);
  } else {
    // Another manager may be running already. Only a different, existing window shows that openbox
    // has taken over and finished naming its own.
    const Window before = RootWmCheck(dpy);
    Proc wm = Spawn({"openbox", "--replace", "--sm-disable"});
    const bool up = WaitForRootWmCheck(dpy, [&](Window w) {
      return w != before && WindowIdExists(dpy, w);
    });
    // SIGKILL leaves the manager no chance to clear the root's property, while the server destroys
    // its windows once the connection drops.
    wm.Kill(9);
    wm.Wait(5000);
    if (!up) {
      XCloseDisplay(dpy);
      return false;
    }
  }
  const bool stale = WaitForRootWmCheck(dpy, [&](Window w) { return !WindowIdExists(dpy, w); });
  XCloseDisplay(dpy);
  return stale;
}

// The image must be at least 2 * w wide and h high, as At checks no bounds. A pixel counts once,
// however many channels differ: a gap of 24 passes, 25 counts.
long HalvesDiffer(const Image& img, int w, int h) {
  long differ = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint8_t* l = img.At(x, y);
      const uint8_t* r = img.At(x + w, y);
      for (int c = 0; c < 3; ++c) {
        if (std::abs(int(l[c]) - int(r[c])) > 24) {
          ++differ;
          break;
        }
      }
    }
  }
  return differ;
}

PrivateXvfb::PrivateXvfb(const std::vector<std::string>& extraArgs) {
  int fds[2];
  if (pipe(fds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args = {"Xvfb",       "-displayfd", fd,    "-screen", "0",
                                     "640x480x24", "-nolisten",  "tcp", "-noreset"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execvp("Xvfb", argv.data());
    _exit(127);
  }
  // With the parent's copy of the write end left open, the read below would never see the end of
  // the pipe if Xvfb failed to start.
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (!number.empty()) display_ = ":" + number;
}

void PrivateXvfb::Kill() {
  if (pid_ > 0) {
    // SIGTERM, so the server removes its socket and lock file: stale ones
    // keep Xwayland from finding a free display later in the run.
    kill(pid_, SIGTERM);
    // Allows 200 rounds of 10 ms, about 2 s. If the loop reaped the server, the next waitpid
    // returns -1 and the SIGKILL is skipped.
    for (int i = 0; i < 200 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i) usleep(10000);
    if (waitpid(pid_, nullptr, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    // Makes a later Kill, such as the destructor's, do nothing.
    pid_ = -1;
  }
}

PrivateXvfb::~PrivateXvfb() { Kill(); }

}  // namespace nvtest
