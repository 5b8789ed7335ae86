// Figures of the saver under Debian's XScreenSaver on a 1920x1080 screen:
// CPU, frame rate and peak memory beside the host's own GL demos; from
// activation to the renderer's first frame in the host's window; and
// over many activate/deactivate cycles the worst delay from deactivation to
// the host's window gone, to the host's xscreensaver-gfx gone and to no
// process of ours left. The host's gears demo is taken in turn with ours for
// each figure. Prints figures; judges nothing.
//
//   build/bench/host_bench [--load SECONDS] [--runs N] [--cycles N] [--alone 1]
//                          [--max-fps N (ours, in its settings file)]
// (defaults 5, 5 and 100; 0 leaves that part out). The cycles take ours and
// gears in turn by -select; with --alone 1 all of ours, then all of gears,
// each by -activate as the picked saver.
// It runs itself inside a private Xvfb through envwrap.sh; NV_BIN_DIR must
// point at build/bin (./dev bench sets it).
#include <X11/Xlib.h>
#include <dirent.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <set>
#include <vector>

#include "tests/hosts/host_world.h"

namespace {

constexpr const char* kGears = "/usr/libexec/xscreensaver/gears";
// The host's own GL demos measured beside ours, where installed.
constexpr const char* kHacks[] = {kGears, "/usr/libexec/xscreensaver/lavalite",
                                  "/usr/libexec/xscreensaver/glplanet"};
constexpr const char* kGfx = "/usr/libexec/xscreensaver/xscreensaver-gfx";

// When the process started, on the CLOCK_MONOTONIC scale; 0 when unknown.
int64_t StartNs(pid_t pid) {
  const std::string stat = nvtest::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(stat.substr(close + 2));
  std::string field;
  for (int i = 3; i <= 22 && rest >> field; ++i) {
    if (i == 22) {
      timespec boot{}, mono{};
      clock_gettime(CLOCK_BOOTTIME, &boot);
      clock_gettime(CLOCK_MONOTONIC, &mono);
      const int64_t offset = (int64_t(boot.tv_sec) - mono.tv_sec) * 1000000000 +
                             (boot.tv_nsec - mono.tv_nsec);
      return int64_t(std::stoll(field) * (1e9 / double(sysconf(_SC_CLK_TCK)))) - offset;
    }
  }
  return 0;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Max(const std::vector<double>& v) {
  return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// Processes whose program is exe.
std::vector<pid_t> Running(const std::string& exe) {
  std::vector<pid_t> pids;
  DIR* proc = opendir("/proc");
  if (!proc) return pids;
  while (dirent* e = readdir(proc)) {
    const pid_t pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    std::error_code ec;
    if (std::filesystem::read_symlink("/proc/" + std::string(e->d_name) + "/exe", ec) == exe)
      pids.push_back(pid);
  }
  closedir(proc);
  return pids;
}

// Running and not yet a zombie.
bool Alive(pid_t pid) {
  const std::string stat = nvtest::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z' &&
         stat[close + 2] != 'X';
}

// The window the host gave a saver, from the saver's environment.
Window HostWindowOf(pid_t pid) {
  const std::string env = nvtest::ReadFile("/proc/" + std::to_string(pid) + "/environ");
  const std::string key = std::string("XSCREENSAVER_WINDOW=");
  for (size_t at = 0; at < env.size(); at = env.find('\0', at) + 1) {
    if (env.compare(at, key.size(), key) == 0)
      return Window(std::strtoul(env.c_str() + at + key.size(), nullptr, 0));
    if (env.find('\0', at) == std::string::npos) break;
  }
  return None;
}

bool gone = false;
int NoteGone(Display*, XErrorEvent*) {
  gone = true;
  return 0;
}

// The window is gone or no longer on screen.
bool WindowGone(Display* dpy, Window w) {
  gone = false;
  XWindowAttributes attr{};
  const bool known = XGetWindowAttributes(dpy, w, &attr) != 0;
  return gone || !known || attr.map_state != IsViewable;
}

// What a late host process is doing, for the log.
std::string StateOf(pid_t pid) {
  const std::string dir = "/proc/" + std::to_string(pid);
  std::string out = "wchan " + nvtest::ReadFile(dir + "/wchan") + ", syscall " +
                    nvtest::ReadFile(dir + "/syscall");
  std::istringstream status(nvtest::ReadFile(dir + "/status"));
  for (std::string line; std::getline(status, line);)
    if (line.rfind("State", 0) == 0 || line.rfind("SigPnd", 0) == 0 ||
        line.rfind("ShdPnd", 0) == 0 || line.rfind("SigBlk", 0) == 0)
      out += "  " + line;
  return out;
}

// The host process's stack by gdb, where gdb is installed.
std::string Backtrace(pid_t pid) {
  if (access("/usr/bin/gdb", X_OK) != 0) return "";
  const nvtest::Outcome o = nvtest::Run("gdb -p " + std::to_string(pid) +
                                        " -batch -ex bt 2>/dev/null | grep '^#'");
  return o.out;
}

struct Cycle {
  double toWindowGone = -1, toGfxGone = -1, toSaverGone = -1;
};

class Bench {
 public:
  explicit Bench(hosttest::HostWorld& host) : host_(host) {}

  bool Start() {
    // The frame probe writes the first frame's time into a folder the
    // saver's user may write.
    std::string probe = host_.Share(NV_FRAME_PROBE);
    probeDir_ = host_.folder() + "/probe";
    std::filesystem::create_directories(probeDir_);
    chmod(probeDir_.c_str(), 0777);
    // The host's own GL demo beside ours: saver 1 is ours, saver 2 the demo.
    for (const char* hack : kHacks)
      if (access(hack, X_OK) == 0) hacks_.push_back(hack);
    gears_ = !hacks_.empty() && hacks_[0] == kGears;
    std::string args = "--root";
    probe += ":" + host_.Share(NV_EGL_FRAME_PROBE);
    for (const std::string& hack : hacks_) args += " \\n\\\n  GL: " + hack + " --root";
    if (!host_.Start(args, {"LD_PRELOAD=" + probe, "NV_PROBE_DIR=" + probeDir_})) {
      std::fprintf(stderr, "host did not start\n%s", host_.Log().c_str());
      return false;
    }
    dpy_ = XOpenDisplay(nullptr);
    XSetErrorHandler(NoteGone);
    return dpy_ != nullptr;
  }
  ~Bench() {
    if (dpy_) XCloseDisplay(dpy_);
  }
  bool gears() const { return gears_; }
  // From now on activation by -activate runs saver n (ours 0), as when the
  // user has picked it; -1 goes back to -select for each.
  void Select(int n) {
    const std::string prefs = host_.folder() + "/home/.xscreensaver";
    std::string text = nvtest::ReadFile(prefs);
    const size_t at = text.find("selected: ");
    const size_t end = text.find('\n', at);
    if (at == std::string::npos || end == std::string::npos) return;
    text.replace(at, end - at, "selected: " + std::to_string(std::max(n, 0)));
    // Written in place: the file stays the saver user's.
    if (FILE* f = std::fopen(prefs.c_str(), "r+")) {
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    }
    selected_ = n;
  }
  const std::vector<std::string>& hacks() const { return hacks_; }
  const std::string& probeDir() const { return probeDir_; }

  // Activates saver 1 (ours) or 2 (gears); the first frame's time, 0 when
  // none came.
  int64_t Activate(bool ours, int64_t* saverStart = nullptr) {
    return Activate(ours ? 0 : 1, saverStart);
  }
  // Activates ours (0) or hacks()[n - 1].
  int64_t Activate(int n, int64_t* saverStart = nullptr) {
    std::filesystem::remove(probeDir_ + "/first-frame");
    if (selected_ == n) {
      host_.Command("-activate");
    } else {
      host_.Command("-select", std::to_string(n + 1));
    }
    for (int t = 0; t < 20000; t += 5) {
      if (saverStart && !*saverStart) {
        for (pid_t p : host_.Ours())
          *saverStart = *saverStart ? std::min(*saverStart, StartNs(p)) : StartNs(p);
      }
      const std::string s = nvtest::ReadFile(probeDir_ + "/first-frame");
      if (!s.empty()) return std::atoll(s.c_str());
      nvtest::SleepMs(5);
    }
    std::fprintf(stderr, "no first frame (saver %d)\n%s", n + 1, host_.Log().c_str());
    return 0;
  }

  // Deactivates the running saver and times its end; false when something
  // was left after 20 s.
  bool Deactivate(bool ours, Cycle* c) { return Deactivate(ours ? 0 : 1, c); }
  // The processes of ours (0) or of hacks()[n - 1].
  std::vector<pid_t> Saver(int n) const {
    const std::set<pid_t> mine = host_.Ours();
    return n == 0 ? std::vector<pid_t>(mine.begin(), mine.end()) : Running(hacks_[size_t(n - 1)]);
  }
  bool Deactivate(int n, Cycle* c) {
    const std::vector<pid_t> hacks = Saver(n);
    Window window = None;
    for (pid_t p : hacks)
      if (!window) window = HostWindowOf(p);
    const std::vector<pid_t> gfx = Running(kGfx);
    // NV_TRACE_HOST=1: the host's system calls around the deactivation, for
    // a late one.
    const std::string trace = host_.folder() + "/gfx.strace";
    nvtest::Proc strace;
    if (std::getenv("NV_TRACE_HOST") && !gfx.empty()) {
      std::filesystem::remove(trace);
      strace = nvtest::Spawn({"strace", "-tt", "-o", trace, "-p", std::to_string(gfx[0])});
      nvtest::SleepMs(300);
    }
    const int64_t t0 = nvtest::MonotonicNs();
    {
      timespec now{};
      clock_gettime(CLOCK_REALTIME, &now);
      if (strace.pid() > 0)
        std::fprintf(stderr, "deactivation at %ld.%06ld\n", long(now.tv_sec % 86400),
                     long(now.tv_nsec / 1000));
    }
    host_.Command("-deactivate");
    bool reported = false;
    for (;;) {
      const double ms = (nvtest::MonotonicNs() - t0) / 1e6;
      if (c->toWindowGone < 0 && (!window || WindowGone(dpy_, window))) c->toWindowGone = ms;
      bool gfxLeft = false, hackLeft = false;
      for (pid_t p : gfx) gfxLeft = gfxLeft || Alive(p);
      for (pid_t p : hacks) hackLeft = hackLeft || Alive(p);
      if (c->toGfxGone < 0 && !gfxLeft) c->toGfxGone = ms;
      if (c->toSaverGone < 0 && !hackLeft) c->toSaverGone = ms;
      if (c->toWindowGone >= 0 && c->toGfxGone >= 0 && c->toSaverGone >= 0) {
        if (strace.pid() > 0) {
          strace.Wait(2000);
          if (ms > 1000) std::fprintf(stderr, "%s\n", nvtest::ReadFile(trace).c_str());
        }
        return true;
      }
      if (ms > 500 && !reported) {
        reported = true;
        for (pid_t p : gfx)
          if (Alive(p))
            std::fprintf(stderr, "  late xscreensaver-gfx %d: %s\n%s", p, StateOf(p).c_str(),
                         Backtrace(p).c_str());
        for (pid_t p : hacks)
          if (Alive(p)) std::fprintf(stderr, "  late saver %d: %s\n", p, StateOf(p).c_str());
      }
      if (ms > 20000) return false;
      nvtest::SleepMs(2);
    }
  }

 private:
  hosttest::HostWorld& host_;
  std::string probeDir_;
  bool gears_ = false;
  int selected_ = -1;
  std::vector<std::string> hacks_;
  Display* dpy_ = nullptr;
};

void FirstFrames(Bench& bench, int runs) {
  std::vector<double> toFrame, startToFrame, toGone, gearsToFrame;
  for (int i = 0; i < runs * (bench.gears() ? 2 : 1); ++i) {
    const bool ours = !bench.gears() || i % 2 == 0;
    const int64_t start = nvtest::MonotonicNs();
    int64_t saverStart = 0;
    const int64_t frame = bench.Activate(ours, ours ? &saverStart : nullptr);
    if (!frame) std::exit(1);
    nvtest::SleepMs(1500);
    Cycle c;
    if (!bench.Deactivate(ours, &c)) {
      std::fprintf(stderr, "processes left after deactivation\n");
      std::exit(1);
    }
    if (!ours) {
      gearsToFrame.push_back((frame - start) / 1e6);
      std::printf("run %d: gears: activation to first frame %.0f ms\n", i / 2 + 1,
                  gearsToFrame.back());
      nvtest::SleepMs(500);
      continue;
    }
    toFrame.push_back((frame - start) / 1e6);
    startToFrame.push_back(saverStart ? (frame - saverStart) / 1e6 : 0);
    toGone.push_back(c.toSaverGone);
    std::printf(
        "run %d: activation to first frame %.0f ms (saver start to first frame %.0f ms), "
        "deactivation to nothing left %.0f ms\n",
        i / (bench.gears() ? 2 : 1) + 1, toFrame.back(), startToFrame.back(), toGone.back());
    std::fflush(stdout);
    nvtest::SleepMs(500);
  }
  std::printf(
      "median of %d: activation to first frame %.0f ms (target 500) [min %.0f max %.0f], saver "
      "start to first frame %.0f ms (target 800), deactivation to nothing left %.0f ms (target "
      "1000)\n",
      runs, Median(toFrame), *std::min_element(toFrame.begin(), toFrame.end()), Max(toFrame),
      Median(startToFrame), Median(toGone));
  if (bench.gears())
    std::printf("median of %d: gears, activation to first frame %.0f ms [min %.0f max %.0f]\n",
                runs, Median(gearsToFrame),
                *std::min_element(gearsToFrame.begin(), gearsToFrame.end()), Max(gearsToFrame));
  std::fflush(stdout);
}

// Each cycle: activate, a second of frames, deactivate, time the end.
void Cycles(Bench& bench, int cycles, bool alone) {
  struct Figures {
    std::vector<double> window, gfx, saver;
    int late = 0;  // cycles with something left after a second
  } fig[2];
  const int kinds = bench.gears() ? 2 : 1;
  for (int i = 0; i < cycles * kinds; ++i) {
    // Alone: all of ours, then all of gears, each by -activate as the
    // picked saver; else the two in turn by -select.
    const bool ours = kinds == 1 || (alone ? i < cycles : i % 2 == 0);
    if (alone && (i == 0 || i == cycles)) bench.Select(ours ? 0 : 1);
    if (!bench.Activate(ours)) std::exit(1);
    nvtest::SleepMs(1000);
    Cycle c;
    if (!bench.Deactivate(ours, &c)) {
      std::fprintf(stderr, "cycle %d: something left 20 s after deactivation\n", i);
      std::exit(1);
    }
    Figures& f = fig[ours ? 0 : 1];
    f.window.push_back(c.toWindowGone);
    f.gfx.push_back(c.toGfxGone);
    f.saver.push_back(c.toSaverGone);
    const double worst = std::max({c.toWindowGone, c.toGfxGone, c.toSaverGone});
    if (worst > 1000) {
      ++f.late;
      std::printf(
          "cycle %d (%s): window gone %.0f ms, xscreensaver-gfx gone %.0f ms, saver gone %.0f ms\n",
          int(f.saver.size()), ours ? "ours" : "gears", c.toWindowGone, c.toGfxGone, c.toSaverGone);
      std::fflush(stdout);
    }
    nvtest::SleepMs(300);
  }
  for (int k = 0; k < (bench.gears() ? 2 : 1); ++k) {
    const Figures& f = fig[k];
    std::printf(
        "%d cycles%s, %s: deactivation to window gone median %.0f ms worst %.0f; to "
        "xscreensaver-gfx gone median %.0f worst %.0f; to the saver gone median %.0f worst %.0f; "
        "%d over 1 s\n",
        int(f.saver.size()), alone ? " (-activate, each alone)" : " (-select, in turn)",
        k == 0 ? "ours" : "gears", Median(f.window), Max(f.window), Median(f.gfx), Max(f.gfx),
        Median(f.saver), Max(f.saver), f.late);
  }
  std::fflush(stdout);
}

long PeakKb(pid_t pid) {
  const std::string status = nvtest::ReadFile("/proc/" + std::to_string(pid) + "/status");
  const size_t at = status.find("VmHWM:");
  return at == std::string::npos ? 0 : std::atol(status.c_str() + at + 6);
}

long Swaps(const std::string& probeDir, const std::vector<pid_t>& pids) {
  long n = 0;
  for (pid_t p : pids)
    n += std::atol(nvtest::ReadFile(probeDir + "/swaps-" + std::to_string(p)).c_str());
  return n;
}

// Each saver in the host's full-screen window at its defaults: CPU of all
// its processes in % of one core, its frame rate, and the peak memory of
// the process that draws.
void Load(Bench& bench, double seconds) {
  std::printf("%-10s %8s %12s %14s\n", "saver", "fps", "CPU % core", "peak MB (draws)");
  for (int n = 0; n <= int(bench.hacks().size()); ++n) {
    if (!bench.Activate(n)) std::exit(1);
    nvtest::SleepMs(2000);
    const std::vector<pid_t> pids = bench.Saver(n);
    double cpu0 = 0, cpu1 = 0;
    for (pid_t p : pids) cpu0 += nvtest::CpuSeconds(p);
    const long swaps0 = Swaps(bench.probeDir(), pids);
    const int64_t t0 = nvtest::MonotonicNs();
    nvtest::SleepMs(int(seconds * 1000));
    for (pid_t p : pids) cpu1 += nvtest::CpuSeconds(p);
    const long swaps1 = Swaps(bench.probeDir(), pids);
    const double elapsed = double(nvtest::MonotonicNs() - t0) / 1e9;
    long peak = 0;
    for (pid_t p : pids)
      if (Swaps(bench.probeDir(), {p}) > 0) peak = std::max(peak, PeakKb(p));
    const std::string name =
        n == 0 ? "ours" : std::filesystem::path(bench.hacks()[size_t(n - 1)]).filename().string();
    std::printf("%-10s %8.1f %12.1f %14.1f\n", name.c_str(), double(swaps1 - swaps0) / elapsed,
                (cpu1 - cpu0) / elapsed * 100.0, peak / 1024.0);
    Cycle c;
    if (!bench.Deactivate(n, &c)) std::exit(1);
    nvtest::SleepMs(500);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The saver's user must reach the world's folders: not inside another
  // world's private one (./dev bench runs every bench in a world).
  if (!std::getenv("NV_BENCH_WORLD")) setenv("TMPDIR", "/tmp", 1);
  nvtest::EnterWorld(argc, argv, NV_ENVWRAP,
                     {"--x", "--pulse", "--screen", "1920x1080x24", "--timeout", "1700"});
  setvbuf(stdout, nullptr, _IOLBF, 0);
  int runs = 5, cycles = 100;
  double load = 5;
  bool alone = false;
  const char* maxFps = nullptr;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--load")) load = std::atof(argv[i + 1]);
    if (!std::strcmp(argv[i], "--alone")) alone = std::atoi(argv[i + 1]) != 0;
    if (!std::strcmp(argv[i], "--max-fps")) maxFps = argv[i + 1];
    if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--cycles")) cycles = std::atoi(argv[i + 1]);
  }
  hosttest::HostWorld host;
  if (maxFps) host.SetSetting("MaxFps", std::string(" ") + maxFps);
  Bench bench(host);
  if (!bench.Start()) return 1;
  std::printf("XScreenSaver on Xvfb 1920x1080x24, Mesa llvmpipe, LP_NUM_THREADS=%s\n",
              std::getenv("LP_NUM_THREADS") ? std::getenv("LP_NUM_THREADS") : "(default)");
  if (load > 0) Load(bench, load);
  if (runs > 0) FirstFrames(bench, runs);
  if (cycles > 0) Cycles(bench, cycles, alone);
  return 0;
}
