// SIGTERM in a run's first moments: for each start mode, a SIGTERM to the
// launcher 0, 20, 50, 100, 200 and 400 ms after its start, timed until
// neither the launcher nor a renderer on our display runs; then what the
// run left: notes for --stop, temporary files of a replacement cut short,
// a settings file that is not whole. Prints figures; judges nothing.
//
//   tests/support/envwrap.sh --x -- build/bench/launcher_sigterm_bench [runs]
// (NV_BIN_DIR must point at build/bin; ./dev bench sets it.)
#include <X11/Xlib.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/contract.h"
#include "platform/handover.h"
#include "tests/support/nvtest.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

bool OnOurDisplay(const char* pid) {
  std::ifstream f(std::string("/proc/") + pid + "/environ", std::ios::binary);
  std::string env((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const char* d = std::getenv("DISPLAY");
  return d && env.find(std::string("DISPLAY=") + d + '\0') != std::string::npos;
}

// A live (not zombie) renderer process on our display.
bool RendererRunning() {
  DIR* d = opendir("/proc");
  bool found = false;
  while (dirent* e = d ? readdir(d) : nullptr) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    std::ifstream f(std::string("/proc/") + e->d_name + "/stat");
    std::string line;
    if (std::getline(f, line) &&
        line.find(std::string("(") + nv::kRendererFileName + ") ") != std::string::npos &&
        line.find(") Z") == std::string::npos && OnOurDisplay(e->d_name)) {
      found = true;
      break;
    }
  }
  if (d) closedir(d);
  return found;
}

// What a run may leave that it should not: a note for --stop, a temporary
// file (".NAME.xxxxxxxx") of a replacement cut short.
int Leftovers(const std::string& folder) {
  int n = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename();
    if (name[0] == '.' || name.rfind("run-", 0) == 0) ++n;
  }
  return n;
}

struct Mode {
  std::string name;
  std::vector<std::string> args;
};

}  // namespace

int main(int argc, char** argv) {
  nvtest::WorldDir();
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string launcher = nvtest::LauncherProgram();
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy || nvtest::BinDir().empty()) {
    std::fprintf(stderr, "needs DISPLAY and NV_BIN_DIR\n");
    return 2;
  }
  // The private place for the runs' notes, as a desktop session has one.
  const char* given = std::getenv("XDG_RUNTIME_DIR");
  const std::string runtime = given && *given ? given : nvtest::TmpDir() + "/run";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  const std::string notes = runtime + "/nivorelle";

  const Window host = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 640, 480, 0, 0, 0);
  XMapWindow(dpy, host);
  XSync(dpy, False);
  char hex[32], dec[32];
  std::snprintf(hex, sizeof hex, "0x%lx", host);
  std::snprintf(dec, sizeof dec, "%lu", host);
  const std::vector<Mode> modes = {
      {"/s", {"/s"}},
      {"--root", {"--root"}},
      {"--window-id", {"--window-id", hex}},
      {"/p", {"/p", dec}},
  };
  const int moments[] = {0, 20, 50, 100, 200, 400};

  nv::CreateHandoverFolder();
  const std::string folder = nv::HandoverFolder();
  const std::string ini = folder + "/" + nv::kSettingsFileName;
  const std::string first = "[Section]\r\nNum= 300\r\n";
  nvtest::WriteFile(ini, first);

  std::printf("SIGTERM to nothing of the run left, %d runs per cell: median (min-max) ms\n", runs);
  std::printf("%-12s", "mode");
  for (int at : moments) std::printf("  %15d ms", at);
  std::printf("   left  broken\n");
  for (const Mode& mode : modes) {
    std::printf("%-12s", mode.name.c_str());
    int left = 0, broken = 0;
    for (int at : moments) {
      std::vector<double> gone;
      for (int r = 0; r < runs; ++r) {
        std::vector<std::string> argvs = {launcher};
        argvs.insert(argvs.end(), mode.args.begin(), mode.args.end());
        const auto t0 = Clock::now();
        nvtest::Proc p = nvtest::Spawn(argvs, {}, nvtest::TmpDir() + "/launcher.log");
        while (Ms(t0, Clock::now()) < at) usleep(100);
        const auto k = Clock::now();
        p.Kill(SIGTERM);
        while ((p.Running() || RendererRunning()) && Ms(k, Clock::now()) < 10000) usleep(200);
        gone.push_back(Ms(k, Clock::now()));
        p.Wait(5000);
        left += Leftovers(folder) + Leftovers(notes);
        const std::string now = nvtest::ReadFile(ini);
        if (now.rfind(first, 0) != 0) ++broken;
        // The next run starts from a clean state.
        for (const std::string& dir : {folder, notes}) {
          std::error_code ec;
          for (const auto& e : fs::directory_iterator(dir, ec)) {
            const std::string name = e.path().filename();
            if (name[0] == '.' || name.rfind("run-", 0) == 0) fs::remove(e.path(), ec);
          }
        }
        nvtest::WriteFile(ini, first);
      }
      std::sort(gone.begin(), gone.end());
      char cell[64];
      std::snprintf(cell, sizeof cell, "%.0f (%.0f-%.0f)", gone[gone.size() / 2], gone.front(),
                    gone.back());
      std::printf("  %18s", cell);
      std::fflush(stdout);
    }
    std::printf("   %4d  %6d\n", left, broken);
  }
  std::printf(
      "left: notes for --stop and temporary files left over all runs of the mode;\n"
      "broken: runs after which the settings file no longer began as before.\n");
  XDestroyWindow(dpy, host);
  XCloseDisplay(dpy);
  return 0;
}
