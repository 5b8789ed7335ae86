#include "tests/support/nvtest.h"

#include "platform/window_find.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace nvtest {

namespace {

Display* Dpy() {
  static Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) throw std::runtime_error("no X display");
  return dpy;
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

int Decode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

Proc& Proc::operator=(Proc&& o) noexcept {
  if (this != &o) {
    Kill();
    pid_ = o.pid_;
    status_ = o.status_;
    o.pid_ = -1;
  }
  return *this;
}

Proc::~Proc() { Kill(); }

bool Proc::Running() {
  if (pid_ <= 0 || status_ != -2) return false;
  int st = 0;
  pid_t r = waitpid(pid_, &st, WNOHANG);
  if (r == pid_) {
    status_ = Decode(st);
    return false;
  }
  return r == 0;
}

int Proc::Wait(int timeoutMs) {
  if (pid_ <= 0) return -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Running()) {
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    SleepMs(10);
  }
  return status_;
}

void Proc::Kill(int sig) {
  if (Running()) {
    ::kill(pid_, sig);
    if (sig == SIGKILL) Wait(5000);
  }
}

Proc Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
           const std::string& logPath) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    for (const std::string& e : env) {
      // A preload of the test's own (a sanitizer run's) stays, after this one.
      const char* had = std::getenv("LD_PRELOAD");
      if (e.rfind("LD_PRELOAD=", 0) == 0 && had && *had) {
        setenv("LD_PRELOAD", (e.substr(11) + ":" + had).c_str(), 1);
        continue;
      }
      putenv(const_cast<char*>(e.c_str()));
    }
    int out = open(logPath.empty() ? "/dev/null" : logPath.c_str(),
                   O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
      close(out);
    }
    int in = open("/dev/null", O_RDONLY);
    if (in >= 0) dup2(in, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return Proc(pid);
}

unsigned long WaitForWindow(const std::string& title, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  do {
    if (unsigned long w = nv::x11::FindWindowByTitle(Dpy(), title)) return w;
    SleepMs(20);
  } while (std::chrono::steady_clock::now() < deadline);
  return 0;
}

bool WaitForNoWindow(const std::string& title, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  do {
    if (!nv::x11::FindWindowByTitle(Dpy(), title)) return true;
    SleepMs(20);
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

Image Grab(unsigned long window) {
  Display* dpy = Dpy();
  Window w = window ? window : DefaultRootWindow(dpy);
  XWindowAttributes attr{};
  Image img;
  // An unmapped or vanished window has no picture: an empty Image, not an
  // X error that would end the test process.
  if (!XGetWindowAttributes(dpy, w, &attr) || attr.map_state != IsViewable) return img;
  XSync(dpy, False);
  auto old = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  XImage* xi = XGetImage(dpy, w, 0, 0, attr.width, attr.height, AllPlanes, ZPixmap);
  XSync(dpy, False);
  XSetErrorHandler(old);
  if (!xi) return img;
  img.width = attr.width;
  img.height = attr.height;
  img.rgb.resize(size_t(img.width) * img.height * 3);
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      unsigned long p = XGetPixel(xi, x, y);
      uint8_t* d = &img.rgb[(size_t(y) * img.width + x) * 3];
      d[0] = uint8_t((p & xi->red_mask) >> __builtin_ctzl(xi->red_mask));
      d[1] = uint8_t((p & xi->green_mask) >> __builtin_ctzl(xi->green_mask));
      d[2] = uint8_t((p & xi->blue_mask) >> __builtin_ctzl(xi->blue_mask));
    }
  }
  XDestroyImage(xi);
  return img;
}

Rect Geometry(unsigned long window) {
  Display* dpy = Dpy();
  XWindowAttributes attr{};
  Rect r;
  if (!XGetWindowAttributes(dpy, window, &attr)) return r;
  Window child = 0;
  XTranslateCoordinates(dpy, window, DefaultRootWindow(dpy), 0, 0, &r.x, &r.y, &child);
  r.width = attr.width;
  r.height = attr.height;
  return r;
}

Rect WaitForGeometry(unsigned long window, Rect want, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  Rect r = Geometry(window);
  while (!(r.x == want.x && r.y == want.y && r.width == want.width && r.height == want.height) &&
         std::chrono::steady_clock::now() < deadline) {
    SleepMs(50);
    r = Geometry(window);
  }
  return r;
}

int Sh(const std::string& command) {
  int st = std::system(command.c_str());
  return st < 0 ? -1 : Decode(st);
}

std::string BinDir() { return Env("NV_BIN_DIR"); }
std::string TmpDir() { return Env("TEST_TMPDIR").empty() ? "/tmp" : Env("TEST_TMPDIR"); }
std::string SourceDir() { return Env("NV_SOURCE_DIR"); }

void WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::string ReadFile(const std::string& path) {
  std::string data;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return data;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
  std::fclose(f);
  return data;
}

bool Exists(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0;
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace nvtest
