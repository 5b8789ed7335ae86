#pragma once
// Helpers for tests that drive the real programs under the envwrap world.
#include <cstdint>
#include <set>
#include <string>
#include <vector>
#include <sys/types.h>

#include "platform/contract.h"
#include "tests/support/test_world.h"

namespace nvtest {

// A child process. The destructor kills it if it is still running.
class Proc {
 public:
  Proc() = default;
  explicit Proc(pid_t pid) : pid_(pid) {}
  Proc(Proc&& o) noexcept : pid_(o.pid_), status_(o.status_) { o.pid_ = -1; }
  Proc& operator=(Proc&& o) noexcept;
  ~Proc();
  pid_t pid() const { return pid_; }
  bool Running();
  // The exit status (0..255), 128+signal for a signal, or -1 on timeout.
  int Wait(int timeoutMs);
  void Kill(int sig = 9);

 private:
  pid_t pid_ = -1;
  int status_ = -2;
};

// Starts argv[0] with the given extra NAME=VALUE environment entries (a
// NAME alone removes NAME). Its standard output and error go to /dev/null
// unless logPath is given.
Proc Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
           const std::string& logPath = "");

// Polls for a top-level window with this exact title; its id, or 0.
unsigned long WaitForWindow(const std::string& title, int timeoutMs);
// True once no window has this title any more.
bool WaitForNoWindow(const std::string& title, int timeoutMs);

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // top row first, 3 bytes a pixel
  const uint8_t* At(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};
// The picture of a window (0 for the root), as the server holds it.
Image Grab(unsigned long window = 0);
// Whether the window is mapped and on screen now; polls until it is.
bool Viewable(unsigned long window);
bool WaitViewable(unsigned long window, int timeoutMs);
// Window geometry relative to the root.
struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};
Rect Geometry(unsigned long window);
// Polls until the window has exactly this place and size; its last geometry.
Rect WaitForGeometry(unsigned long window, Rect want, int timeoutMs);

// A display name (":N") on which no X server answers while this lives:
// nothing listens on it now, and its lock file is held, so no server
// started meanwhile takes the number. Empty when none was found.
class UnusedDisplay {
 public:
  UnusedDisplay();
  ~UnusedDisplay();
  UnusedDisplay(const UnusedDisplay&) = delete;
  UnusedDisplay& operator=(const UnusedDisplay&) = delete;
  const std::string& name() const { return name_; }

 private:
  std::string name_, lock_;
};

// Runs a command line through the shell; its exit status.
int Sh(const std::string& command);

// A command line run through the shell, with no input, its two output
// streams kept apart.
struct Outcome {
  int status = -1;
  std::string out, err;
};
Outcome Run(const std::string& command);
// The number of line ends in s.
int Lines(const std::string& s);

// For a benchmark started by hand: runs this program again inside an
// envwrap world with an X server (envwrapArgs, e.g. "--x"), unless it is in
// one already. Returns only inside the world.
void EnterWorld(int argc, char** argv, const std::string& envwrap,
                const std::vector<std::string>& envwrapArgs);

// Folder of the built programs (NV_BIN_DIR), the test's private folder
// (WorldDir(): the program ends outside its world), the source tree
// (NV_SOURCE_DIR).
std::string BinDir();
std::string TmpDir();
std::string SourceDir();
// The two built programs in BinDir().
std::string LauncherProgram();
std::string RendererProgram();

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);  // empty when missing
bool Exists(const std::string& path);

void SleepMs(int ms);

// For the benchmarks: the monotonic clock in nanoseconds; the CPU seconds a
// process has used so far (all its threads); a new empty folder in the
// test's own; polling for a file a process will write (false once the
// process has ended without it, or after timeoutMs).
int64_t MonotonicNs();
double CpuSeconds(pid_t pid);
// A line of /proc/PID/status (VmRSS, VmHWM…) in MB; 0 when missing.
double StatusMb(pid_t pid, const std::string& key);
// Every process below pid, through /proc's child lists.
std::set<pid_t> Descendants(pid_t pid);
std::string FreshFolder(const std::string& stem);
bool WaitForFile(const std::string& path, Proc& writer, int timeoutMs);
// Frames a second of argv run with the frame probe (a preload) counting
// swaps after warmupFrames, over the given seconds; 0 when it never said.
double ProbedFps(const std::vector<std::string>& argv, const std::string& probe, int warmupFrames,
                 double seconds);

}  // namespace nvtest
