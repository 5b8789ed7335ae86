/*
 * Takes pictures of an output with grim and judges by their pixels whether the scene is on it, and
 * runs a second sway inside the world's own. Shot, LookAt and the two scene waits form one chain:
 * file, image, measures, verdict. The swaymsg calls without -s follow SWAYSOCK, which NestedSway
 * changes for the whole process, so nested ones must go in reverse order of their making.
 */
#include "tests/support/wayland/sway_support.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "tests/support/test_world.h"

namespace nvtest::sway {

namespace {

// P6 as grim writes it: one header, 255 levels.
Image ReadPpm(const std::string& bytes) {
  Image img;
  int w = 0, h = 0, maxv = 0, used = 0;
  // %n stores how many bytes were read and is not counted in the result, hence 3 and not 4.
  if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &w, &h, &maxv, &used) != 3 || maxv != 255) {
    return img;
  }
  // One blank parts the header from the pixels. "P6\n1920 1080\n255\n" gives used 16, so the
  // pixels start at 17 and take 1920 * 1080 * 3 = 6220800 bytes.
  const size_t start = size_t(used) + 1, size = size_t(w) * size_t(h) * 3;
  if (w <= 0 || h <= 0 || bytes.size() < start + size) return img;
  img.width = w;
  img.height = h;
  img.rgb.assign(bytes.begin() + long(start), bytes.begin() + long(start + size));
  return img;
}

}  // namespace

Image Shot(const std::string& output) {
  const std::string path = TmpDir() + "/shot-" + output + ".ppm";
  // The path is the same for each shot of an output, so the last picture goes first and cannot
  // pass for a new one.
  std::remove(path.c_str());
  if (Sh("grim -t ppm -o '" + output + "' '" + path + "' >/dev/null 2>&1") != 0) return {};
  return ReadPpm(ReadFile(path));
}

Look LookAt(const Image& shot) {
  Look look;
  if (shot.width == 0) return look;
  long black = 0;
  long lit[4] = {0, 0, 0, 0};
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const uint8_t* p = shot.At(x, y);
      if (p[0] == 0 && p[1] == 0 && p[2] == 0) ++black;
      if (p[0] == 255 && p[1] == 0 && p[2] == 255) ++look.magenta;
      // The index is 0 and 1 for the upper quarters, 2 and 3 for the lower. In a 1920 x 1080 shot
      // the pixel (1000, 200) has 400 / 1080 = 0 and 2000 / 1920 = 1, so it falls in quarter 1,
      // the upper right.
      if (p[0] + p[1] + p[2] > 120) ++lit[(y * 2 / shot.height) * 2 + x * 2 / shot.width];
    }
  }
  look.black = double(black) / (double(shot.width) * shot.height);
  // More than 20 lit pixels are needed, so a few stray ones do not light a quarter.
  for (long n : lit) look.litQuarters += n > 20;
  return look;
}

bool WaitForScene(const std::string& output, int timeoutMs) {
  const int64_t end = MonotonicNs() + int64_t(timeoutMs) * 1000000;
  while (MonotonicNs() < end) {
    if (LookAt(Shot(output)).scene()) return true;
    SleepMs(100);
  }
  return false;
}

bool WaitForNoScene(const std::string& output, int timeoutMs) {
  const int64_t end = MonotonicNs() + int64_t(timeoutMs) * 1000000;
  while (MonotonicNs() < end) {
    const Image shot = Shot(output);
    // An empty shot also has no scene; without the width check a failed grim would pass for a
    // surface that is gone.
    if (shot.width > 0 && !LookAt(shot).scene()) return true;
    SleepMs(100);
  }
  return false;
}

int SwayPid() {
  const char* sock = std::getenv("SWAYSOCK");
  if (!sock) return 0;
  // sway-ipc.UID.PID.sock
  const char* name = std::strrchr(sock, '/');
  name = name ? name + 1 : sock;
  unsigned uid = 0;
  int pid = 0;
  // "sway-ipc.1000.4321.sock" gives 4321. Both numbers must be read, else the answer is 0.
  return std::sscanf(name, "sway-ipc.%u.%d.sock", &uid, &pid) == 2 ? pid : 0;
}

int SwayMsg(const std::string& args) { return Sh("swaymsg " + args + " >/dev/null 2>&1"); }

Proc StartRenderer(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  std::vector<std::string> argv = {RendererProgram(), "--count", "600"};
  argv.insert(argv.end(), args.begin(), args.end());
  return Spawn(argv, env, TmpDir() + "/renderer.log");
}

namespace {

// The names of the active outputs in swaymsg's JSON answer.
std::vector<std::string> ActiveOutputs(const std::string& json) {
  std::vector<std::string> names;
  for (size_t at = json.find("\"name\": \""); at != std::string::npos;
       at = json.find("\"name\": \"", at + 1)) {
    const size_t start = at + 9, end = json.find('"', start);
    const size_t next = json.find("\"name\": \"", end);
    // An output counts as active only if the flag comes before the next name; a later one belongs
    // to another output. For the last output next is npos, so a flag found anywhere after it
    // counts.
    const size_t active = json.find("\"active\": true", end);
    if (active != std::string::npos && active < next)
      names.push_back(json.substr(start, end - start));
  }
  return names;
}

}  // namespace

NestedSway::NestedSway(int outputs) {
  const std::string world = WorldDir();
  const std::string run = world + "/nested-run", config = world + "/nested.config";
  const bool root = getuid() == 0;
  // No bar, no Xwayland: only outputs and the layer shell.
  WriteFile(config, "xwayland disable\n");
  // The nested sway may run as another user: it must own its runtime folder, which has mode 700,
  // and be able to read the config. mkdir without -p fails if the folder is there, so a world can
  // hold one NestedSway in its life.
  if (Sh("mkdir -m 700 '" + run + "' && chmod 644 '" + config + "'" +
         (root ? " && chown nvsway: '" + run + "'" : std::string())) != 0) {
    problem_ = "cannot make " + run;
    return;
  }
  const char* display = std::getenv("WAYLAND_DISPLAY");
  const char* sock = std::getenv("SWAYSOCK");
  if (!display || !sock) {
    problem_ = "no outer sway (WAYLAND_DISPLAY, SWAYSOCK)";
    return;
  }
  // Set only from here on: the destructor takes an empty outerDisplay_ to mean that the
  // environment was never changed.
  outerDisplay_ = display;
  outerSock_ = sock;
  std::vector<std::string> argv;
  if (root) argv = {"setpriv", "--reuid=nvsway", "--regid=nvsway", "--clear-groups", "--"};
  // env -i keeps the outer SWAYSOCK and the rest of the test's environment out. XDG_RUNTIME_DIR is
  // the nested sway's own folder, so the outer WAYLAND_DISPLAY has to be an absolute path to be
  // found. NV_WORLD is handed on by name to keep the process marked as this world's.
  const std::vector<std::string> rest = {"env",
                                         "-i",
                                         "PATH=" + std::string(std::getenv("PATH")),
                                         "LANG=C.UTF-8",
                                         "NV_WORLD=" + world,
                                         "HOME=" + world + "/sway-home",
                                         "XDG_RUNTIME_DIR=" + run,
                                         "WAYLAND_DISPLAY=" + outerDisplay_,
                                         "WLR_BACKENDS=wayland",
                                         "WLR_WL_OUTPUTS=" + std::to_string(outputs),
                                         "WLR_RENDERER=pixman",
                                         "WLR_LIBINPUT_NO_DEVICES=1",
                                         "LP_NUM_THREADS=2",
                                         "sway",
                                         "-c",
                                         config};
  argv.insert(argv.end(), rest.begin(), rest.end());
  sway_ = Spawn(argv, {}, world + "/nested-sway.log");
  // Its sockets, then its outputs.
  std::string socket, ipc;
  // One deadline of 30 seconds covers both the sockets and the outputs.
  const int64_t end = MonotonicNs() + int64_t(30000) * 1000000;
  while (MonotonicNs() < end && (socket.empty() || ipc.empty())) {
    SleepMs(50);
    const Outcome o = Run("cd '" + run + "' && ls");
    std::istringstream names(o.out);
    for (std::string n; std::getline(names, n);) {
      if (n.rfind("sway-ipc.", 0) == 0) ipc = run + "/" + n;
      // The name with a dot is the lock file beside the socket. The full path lets clients connect
      // whatever their own XDG_RUNTIME_DIR is.
      if (n.rfind("wayland-", 0) == 0 && n.find('.') == std::string::npos) socket = run + "/" + n;
    }
    // A sway that has already ended makes no more sockets, so its log is reported at once.
    if (!sway_.Running()) break;
  }
  if (socket.empty() || ipc.empty()) {
    problem_ = "the nested sway did not start: " + ReadFile(world + "/nested-sway.log");
    return;
  }
  // This has to come before the first Outputs(), whose swaymsg finds its sway through SWAYSOCK.
  setenv("WAYLAND_DISPLAY", socket.c_str(), 1);
  setenv("SWAYSOCK", ipc.c_str(), 1);
  while (MonotonicNs() < end && int(Outputs().size()) < outputs) SleepMs(50);
  if (int(Outputs().size()) != outputs) problem_ = "the nested sway has not its outputs";
}

NestedSway::~NestedSway() {
  // The outer names come back before the nested sway ends, so that later calls do not reach for
  // its dead sockets.
  if (!outerDisplay_.empty()) {
    setenv("WAYLAND_DISPLAY", outerDisplay_.c_str(), 1);
    setenv("SWAYSOCK", outerSock_.c_str(), 1);
  }
  sway_.Kill(SIGTERM);
  if (sway_.Wait(5000) == -1) sway_.Kill(SIGKILL);
}

std::vector<std::string> NestedSway::Outputs() const {
  return ActiveOutputs(Run("swaymsg -r -t get_outputs").out);
}

int NestedSway::CloseOutput(const std::string& output) const {
  // The environment names the nested sway now, but the window belongs to the outer one, so its
  // socket is given with -s.
  return Sh("swaymsg -s '" + outerSock_ + "' '[app_id=wlroots title=\"wlroots - " + output +
            "\"] kill' >/dev/null 2>&1");
}

}  // namespace nvtest::sway
