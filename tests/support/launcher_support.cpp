#include "tests/support/launcher_support.h"

#include <X11/Xlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "tests/support/nvtest.h"

namespace fs = std::filesystem;

namespace launchertest {

std::string AppWithFakeRenderer() {
  const std::string dir = nvtest::TmpDir() + "/app";
  fs::create_directories(dir);
  const auto exec = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                    fs::perms::others_read | fs::perms::others_exec;
  fs::copy_file(nvtest::BinDir() + "/Nivorelle.scr", dir + "/Nivorelle.scr",
                fs::copy_options::overwrite_existing);
  fs::copy_file(NV_FAKE_RENDERER_PATH, dir + "/Nivorelle.dll", fs::copy_options::overwrite_existing);
  fs::permissions(dir + "/Nivorelle.scr", exec);
  fs::permissions(dir + "/Nivorelle.dll", exec);
  return dir + "/Nivorelle.scr";
}

std::string ReportPath() { return nvtest::TmpDir() + "/renderer.txt"; }

std::vector<std::string> FakeEnv(const std::string& behaviour) {
  std::vector<std::string> env = {"NV_FAKE_REPORT=" + ReportPath()};
  if (!behaviour.empty()) env.push_back("NV_FAKE_RENDERER=" + behaviour);
  return env;
}

std::vector<std::string> ProbedEnv(const std::string& behaviour) {
  std::vector<std::string> env = FakeEnv(behaviour);
  env.push_back(std::string("LD_PRELOAD=") + NV_POINTER_PROBE_PATH);
  env.push_back("NV_POINTER_PROBE=" + ReportPath());
  return env;
}

std::vector<std::string> ReportValues(const std::string& key) {
  std::vector<std::string> values;
  const std::string report = nvtest::ReadFile(ReportPath());
  size_t pos = 0;
  while (pos < report.size()) {
    size_t end = report.find('\n', pos);
    if (end == std::string::npos) break;  // a line still being written
    const std::string line = report.substr(pos, end - pos);
    // Matching from the start of the line through the equals sign keeps "pid" from taking "ppid=7"
    // and "argv1" from taking "argv10=x".
    if (line.rfind(key + "=", 0) == 0) values.push_back(line.substr(key.size() + 1));
    pos = end + 1;
  }
  return values;
}

bool WaitForReport(const std::string& key, int timeoutMs, size_t count) {
  for (int waited = 0; waited <= timeoutMs; waited += 20) {
    if (ReportValues(key).size() >= count) return true;
    nvtest::SleepMs(20);
  }
  return false;
}

pid_t FakePid() {
  const auto pids = ReportValues("pid");
  return pids.empty() ? 0 : pid_t(std::atoi(pids[0].c_str()));
}

void BecomeSubreaper() { prctl(PR_SET_CHILD_SUBREAPER, 1); }

bool WaitGone(pid_t pid, int timeoutMs) {
  // FakePid gives 0 without a report; to waitpid and kill that would mean the caller's process
  // group, not one process.
  if (pid <= 0) return false;
  for (int waited = 0; waited <= timeoutMs; waited += 10) {
    int status = 0;
    // A dead child stays a zombie that kill(pid, 0) still finds, so it has to be reaped here. For
    // a process that is not our child waitpid fails, and ESRCH below shows its end.
    if (waitpid(pid, &status, WNOHANG) == pid) return true;
    if (kill(pid, 0) != 0 && errno == ESRCH) return true;
    nvtest::SleepMs(10);
  }
  return false;
}

bool WaitForCaughtSignals(pid_t pid, std::initializer_list<int> signals, int timeoutMs) {
  uint64_t want = 0;
  // Signal n is bit n - 1 of the mask: SIGTERM, 15, gives 0x4000.
  for (int sig : signals) want |= uint64_t(1) << (sig - 1);
  const std::string status = "/proc/" + std::to_string(pid) + "/status";
  for (int waited = 0; waited <= timeoutMs; waited += 10) {
    const std::string text = nvtest::ReadFile(status);
    if (text.empty()) return false;
    // The newline ties the match to a line start. The 8 added below is the length of this text,
    // and strtoull skips the tab before the hex digits.
    const size_t at = text.find("\nSigCgt:");
    if (at != std::string::npos && (std::strtoull(text.c_str() + at + 8, nullptr, 16) & want) == want)
      return true;
    nvtest::SleepMs(10);
  }
  return false;
}

HostWindow::HostWindow(int w, int h) {
  Display* dpy = XOpenDisplay(nullptr);
  dpy_ = dpy;
  if (!dpy) return;
  win_ = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, w, h, 0, 0, 0);
  XStoreName(dpy, win_, "host");
  XMapWindow(dpy, win_);
  // Waits until the server has handled the requests, so another client can use id() once the
  // constructor returns.
  XSync(dpy, False);
}

HostWindow::~HostWindow() {
  if (auto* dpy = static_cast<Display*>(dpy_)) {
    XDestroyWindow(dpy, win_);
    XCloseDisplay(dpy);
  }
}

FakeCompositorSocket::FakeCompositorSocket() : path_(nvtest::TmpDir() + "/wayland-fake") {
  unlink(path_.c_str());
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The path must leave room for a terminating zero, which the zeroed addr supplies; a longer one
  // leaves fd_ at -1 and nothing listening.
  if (path_.size() >= sizeof addr.sun_path) return;
  path_.copy(addr.sun_path, path_.size());
  fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Nothing here calls accept: the kernel completes connections into the backlog, so clients
  // connect and then hear nothing.
  if (fd_ < 0 || bind(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(fd_, 64) != 0) {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
}

FakeCompositorSocket::~FakeCompositorSocket() {
  if (fd_ >= 0) close(fd_);
  unlink(path_.c_str());
}

std::vector<std::string> FakeCompositorSocket::Env() const {
  return {"WAYLAND_DISPLAY=" + path_, "DISPLAY"};
}

unsigned long TheRootWindow() {
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return 0;
  const unsigned long root = DefaultRootWindow(dpy);
  XCloseDisplay(dpy);
  return root;
}

unsigned long HandedWindow() {
  const auto args = ReportValues("argv1");
  const auto ids = ReportValues("argv2");
  if (args.empty() || ids.empty() || args[0] != "--window-id") return 0;
  return std::strtoul(ids[0].c_str(), nullptr, 0);
}

}  // namespace launchertest
