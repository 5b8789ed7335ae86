#include "tests/support/nvtest.h"

#include "platform/x11/window_find.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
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
      if (e.find('=') == std::string::npos) {
        unsetenv(e.c_str());
        continue;
      }
      // A preload of the test's own (a sanitizer run's) stays, after this one.
      const char* had = std::getenv("LD_PRELOAD");
      if (e.rfind("LD_PRELOAD=", 0) == 0 && had && *had) {
        setenv("LD_PRELOAD", (e.substr(11) + ":" + had).c_str(), 1);
        continue;
      }
      putenv(const_cast<char*>(e.c_str()));
    }
    int out = open(logPath.empty() ? "/dev/null" : logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                   0644);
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

bool Viewable(unsigned long window) {
  Display* dpy = Dpy();
  // A window that is gone is not viewable, and no X error ends the test.
  XSync(dpy, False);
  auto old = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  XWindowAttributes attr{};
  const bool viewable = XGetWindowAttributes(dpy, window, &attr) && attr.map_state == IsViewable;
  XSync(dpy, False);
  XSetErrorHandler(old);
  return viewable;
}

bool WaitViewable(unsigned long window, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  do {
    if (Viewable(window)) return true;
    SleepMs(50);
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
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

UnusedDisplay::UnusedDisplay() {
  const std::string sockets = ReadFile("/proc/net/unix");
  for (int n = 987; n < 1987; ++n) {
    const std::string number = std::to_string(n);
    const std::string socket = "/tmp/.X11-unix/X" + number;
    // A server holds its lock file, a socket file and an abstract socket.
    if (Exists(socket) || sockets.find("@" + socket + "\n") != std::string::npos) continue;
    const std::string lock = "/tmp/.X" + number + "-lock";
    const int fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0444);
    if (fd < 0) continue;
    // As a server writes it: its pid in ten columns.
    char pid[16];
    const int len = std::snprintf(pid, sizeof pid, "%10d\n", int(getpid()));
    const bool written = write(fd, pid, len) == len;
    close(fd);
    if (!written) {
      unlink(lock.c_str());
      continue;
    }
    lock_ = lock;
    name_ = ":" + number;
    return;
  }
}

UnusedDisplay::~UnusedDisplay() {
  if (!lock_.empty()) unlink(lock_.c_str());
}

int Sh(const std::string& command) {
  int st = std::system(command.c_str());
  return st < 0 ? -1 : Decode(st);
}

Outcome Run(const std::string& command) {
  const std::string out = TmpDir() + "/run-out.txt", err = TmpDir() + "/run-err.txt";
  Outcome o;
  o.status = Sh(command + " </dev/null >'" + out + "' 2>'" + err + "'");
  o.out = ReadFile(out);
  o.err = ReadFile(err);
  return o;
}

int Lines(const std::string& s) {
  int n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

void EnterWorld(int argc, char** argv, const std::string& envwrap,
                const std::vector<std::string>& envwrapArgs) {
  if (std::getenv("NV_BENCH_WORLD")) return;
  setenv("NV_BENCH_WORLD", "1", 1);
  char self[4096] = {0};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) std::exit(1);
  std::vector<std::string> args = {envwrap};
  args.insert(args.end(), envwrapArgs.begin(), envwrapArgs.end());
  args.push_back("--");
  args.push_back(self);
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  std::vector<char*> cargs;
  for (std::string& a : args) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  std::fflush(nullptr);
  execv(cargs[0], cargs.data());
  std::perror("envwrap");
  std::exit(1);
}

std::string BinDir() { return Env("NV_BIN_DIR"); }
std::string TmpDir() { return WorldDir(); }
std::string SourceDir() { return Env("NV_SOURCE_DIR"); }
std::string LauncherProgram() { return BinDir() + "/" + nv::kLauncherFileName; }
std::string RendererProgram() { return BinDir() + "/" + nv::kRendererFileName; }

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
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

int64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double CpuSeconds(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  // Fields after the name: state is field 3; utime and stime are 14 and 15.
  unsigned long long utime = 0, stime = 0;
  const char* p = stat.c_str() + close + 2;
  for (int field = 3; *p && field < 14;) {
    if (*p++ == ' ') ++field;
  }
  std::sscanf(p, "%llu %llu", &utime, &stime);
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

double StatusMb(pid_t pid, const std::string& key) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::atof(line.c_str() + key.size() + 1) / 1024.0;
  }
  return 0;
}

std::set<pid_t> Descendants(pid_t pid) {
  std::set<pid_t> all;
  std::vector<pid_t> todo{pid};
  while (!todo.empty()) {
    const pid_t p = todo.back();
    todo.pop_back();
    std::ifstream in("/proc/" + std::to_string(p) + "/task/" + std::to_string(p) + "/children");
    for (pid_t c; in >> c;)
      if (all.insert(c).second) todo.push_back(c);
  }
  return all;
}

std::string FreshFolder(const std::string& stem) {
  static int made = 0;
  const std::string dir = TmpDir() + "/" + stem + std::to_string(++made);
  Sh("rm -rf '" + dir + "' && mkdir -p '" + dir + "'");
  return dir;
}

bool WaitForFile(const std::string& path, Proc& writer, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 10) {
    if (Exists(path)) return true;
    if (!writer.Running()) return Exists(path);
    SleepMs(10);
  }
  return false;
}

double ProbedFps(const std::vector<std::string>& argv, const std::string& probe, int warmupFrames,
                 double seconds) {
  const std::string dir = FreshFolder("probe");
  Proc proc = Spawn(argv, {"LD_PRELOAD=" + probe, "NV_PROBE_DIR=" + dir,
                           "NV_PROBE_FPS=" + std::to_string(warmupFrames) + ":" +
                               std::to_string(seconds)});
  if (!WaitForFile(dir + "/fps", proc, int(seconds * 1000) + 120000)) return 0;
  long frames = 0;
  double elapsed = 0;
  std::sscanf(ReadFile(dir + "/fps").c_str(), "%ld %lf", &frames, &elapsed);
  proc.Kill(9);
  return elapsed > 0 ? frames / elapsed : 0;
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace nvtest
