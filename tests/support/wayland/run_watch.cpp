/*
 * Finds this world's launchers and renderers by scanning /proc, and polls that scan, the sound
 * server or sway's tree until a wanted state comes. OursNow takes one snapshot from the program
 * file's name, the NV_WORLD entry and the process state. The waits for processes take a fresh
 * snapshot on each turn, so a process that comes or goes between two turns may go unseen.
 */
#include "tests/support/wayland/run_watch.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/contract.h"
#include "tests/support/music_support.h"
#include "tests/support/nvtest.h"

namespace nvtest::sway {

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Other worlds run the same programs beside ours: only this world's count.
bool InThisWorld(const std::string& pid) {
  const char* world = std::getenv("NV_WORLD");
  if (!world) return false;
  const std::string mark = std::string("NV_WORLD=") + world;
  const std::string env = ReadAll("/proc/" + pid + "/environ");
  // Entries end in a NUL, so the mark is compared only at entry starts and together with its NUL:
  // for the world /t/a, the entry "NV_WORLD=/t/ab" is no match.
  for (size_t at = 0; at < env.size(); at = env.find('\0', at) + 1) {
    if (env.compare(at, mark.size() + 1, mark + '\0') == 0) return true;
    // Without this break, npos + 1 would wrap to 0 and the search would start over for ever.
    if (env.find('\0', at) == std::string::npos) break;
  }
  return false;
}

}  // namespace

Ours OursNow() {
  Ours ours;
  DIR* d = opendir("/proc");
  while (dirent* e = d ? readdir(d) : nullptr) {
    const std::string pid = e->d_name;
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    // A zombie has no program file to read: it has ended.
    char target[4096];
    const ssize_t n = readlink(("/proc/" + pid + "/exe").c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    std::string exe(target, size_t(n));
    // Linux adds this to the link's target once the file is unlinked; a program replaced while it
    // runs must still be counted.
    const std::string deleted = " (deleted)";
    if (exe.size() > deleted.size() &&
        exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0)
      exe.resize(exe.size() - deleted.size());
    const std::string name = exe.substr(exe.rfind('/') + 1);
    const bool launcher = name == nv::kLauncherFileName, renderer = name == nv::kRendererFileName;
    if ((!launcher && !renderer) || !InThisWorld(pid)) continue;
    const std::string stat = ReadAll("/proc/" + pid + "/stat");
    // The name in parentheses may itself hold a ")", so the state letter is looked for after the
    // last one. None at all means the process went away since its link was read.
    const size_t paren = stat.rfind(')');
    if (paren == std::string::npos || stat.compare(paren, 3, ") Z") == 0) continue;
    (launcher ? ours.launchers : ours.renderers).push_back(pid_t(std::atoi(pid.c_str())));
  }
  if (d) closedir(d);
  std::sort(ours.launchers.begin(), ours.launchers.end());
  std::sort(ours.renderers.begin(), ours.renderers.end());
  return ours;
}

bool WaitNothingOurs(int timeoutMs) {
  const int64_t end = MonotonicNs() + int64_t(timeoutMs) * 1000000;
  while (!OursNow().none()) {
    if (MonotonicNs() > end) return false;
    SleepMs(10);
  }
  return true;
}

bool WaitForOurs(size_t launchers, size_t renderers, int timeoutMs) {
  const int64_t end = MonotonicNs() + int64_t(timeoutMs) * 1000000;
  for (;;) {
    // Both counts come from one snapshot, and the deadline is checked after it, so even a timeout
    // of 0 looks once.
    const Ours now = OursNow();
    if (now.launchers.size() == launchers && now.renderers.size() == renderers) return true;
    if (MonotonicNs() > end) return false;
    SleepMs(20);
  }
}

std::string Describe(const Ours& ours) {
  std::string s = "launchers:";
  for (pid_t p : ours.launchers) s += " " + std::to_string(p);
  s += "; renderers:";
  for (pid_t p : ours.renderers) s += " " + std::to_string(p);
  return s;
}

bool WaitForSinkInputs(int n, int timeoutMs) {
  const int64_t end = MonotonicNs() + int64_t(timeoutMs) * 1000000;
  while (musictest::SinkInputs() != n) {
    if (MonotonicNs() > end) return false;
    SleepMs(50);
  }
  return true;
}

bool SwayHasWindow(const std::string& title) {
  const Outcome tree = Run("swaymsg -t get_tree -r");
  // The closing quote makes the whole title count: "Foo" does not find "Foo bar".
  return tree.status == 0 && tree.out.find("\"name\": \"" + title + "\"") != std::string::npos;
}

}  // namespace nvtest::sway
