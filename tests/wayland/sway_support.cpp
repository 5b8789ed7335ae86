/*
 * Takes screenshots of single sway outputs with grim and judges them by their pixels, so a test
 * sees what a user would see. A shot goes through a PPM file in the test's temporary folder into
 * an Image, is reduced to a Look, and the two waits poll that until it fits or time runs out. A
 * failed shot is an Image of width 0.
 */
#include "tests/wayland/sway_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace nvtest::sway {

namespace {

// P6 as grim writes it: one header, 255 levels.
Image ReadPpm(const std::string& bytes) {
  Image img;
  int w = 0, h = 0, maxv = 0, used = 0;
  if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &w, &h, &maxv, &used) != 3 || maxv != 255) {
    return img;
  }
  // %n stops right after "255"; the one whitespace byte that ends the header is the +1.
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
      // Quarters count row by row: in an 800x600 shot, pixel (500, 400) gives 1 * 2 + 1 = 3, the
      // bottom right.
      if (p[0] + p[1] + p[2] > 120) ++lit[(y * 2 / shot.height) * 2 + x * 2 / shot.width];
    }
  }
  look.black = double(black) / (double(shot.width) * shot.height);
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
    // A failed shot also has no scene in it, so only a real one may count as proof.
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
  // "sway-ipc.1000.4242.sock" gives 4242. Check for 0 before kill(), which would signal the
  // caller's own process group.
  return std::sscanf(name, "sway-ipc.%u.%d.sock", &uid, &pid) == 2 ? pid : 0;
}

int SwayMsg(const std::string& args) { return Sh("swaymsg " + args + " >/dev/null 2>&1"); }

Proc StartRenderer(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  std::vector<std::string> argv = {RendererProgram(), "--count", "600"};
  argv.insert(argv.end(), args.begin(), args.end());
  return Spawn(argv, env, TmpDir() + "/renderer.log");
}

}  // namespace nvtest::sway
