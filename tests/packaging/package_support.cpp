/*
 * Runs shell commands and turns an installed tree, the process table and the screen into plain
 * values that a test can compare. Command lines are put together with Q around their paths and run
 * by Capture, as Install does. Tree and ExpectedTree write links and modes in the same notation,
 * so comparing the two maps checks names, link targets and permissions at once.
 */
#include "tests/packaging/package_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>

namespace pkgtest {

Output Capture(const std::string& command) {
  Output out;
  std::FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return out;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.text.append(buf.data(), n);
  // pclose gives a wait status, from which the exit code has to be unpacked. A shell ended by a
  // signal gives -1, the same as when popen fails.
  const int st = pclose(p);
  out.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

std::string Q(const std::string& s) {
  std::string r = "'";
  // A quote inside closes the string, adds an escaped quote and opens it again: a'b becomes
  // 'a'\''b'.
  for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return r + "'";
}

std::string Install(const std::string& dest, const std::string& prefix) {
  const Output o = Capture("DESTDIR=" + Q(dest) + " " + Q(NV_CMAKE) + " --install " +
                           Q(NV_BUILD_DIR) + (prefix.empty() ? "" : " --prefix " + Q(prefix)));
  EXPECT_EQ(o.status, 0) << o.text;
  return dest;
}

std::map<std::string, std::string> Tree(const std::string& root) {
  std::map<std::string, std::string> tree;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    // Lexically: fs::relative would follow the links.
    const std::string rel = e.path().lexically_relative(root).string();
    // Asked before is_directory, which follows links: a link to a folder would otherwise drop out
    // of the map.
    if (e.is_symlink()) {
      tree[rel] = " -> " + fs::read_symlink(e.path()).string();
    } else if (!e.is_directory()) {
      struct stat st {};
      stat(e.path().c_str(), &st);
      char mode[8];
      std::snprintf(mode, sizeof mode, " %o", unsigned(st.st_mode & 07777));
      tree[rel] = mode;
    }
  }
  return tree;
}

// Keys start with usr, the three characters that the install test cuts off to put usr/local in
// their place.
const std::map<std::string, std::string>& ExpectedTree() {
  static const std::map<std::string, std::string> tree = [] {
    std::map<std::string, std::string> t = {
        {"usr/bin/nivorelle", " -> ../lib/nivorelle/Nivorelle.scr"},
        {"usr/lib/nivorelle/Nivorelle.scr", " 755"},
        {"usr/lib/nivorelle/Nivorelle.dll", " 755"},
        {"usr/lib/nivorelle/nivorelle-idle", " 755"},
        {"usr/libexec/xscreensaver/nivorelle", " -> ../../lib/nivorelle/Nivorelle.scr"},
        {"usr/share/applications/nivorelle-settings.desktop", " 644"},
        {"usr/share/applications/screensavers/nivorelle.desktop", " 644"},
        {"usr/share/doc/nivorelle/changelog.gz", " 644"},
        {"usr/share/doc/nivorelle/copyright", " 644"},
        {"usr/share/man/man6/nivorelle.6.gz", " 644"},
        {"usr/share/nivorelle/nivorelle-idle.desktop", " 644"},
        {"usr/share/metainfo/example.nivorelle.Nivorelle.metainfo.xml", " 644"},
        {"usr/share/xscreensaver/config/nivorelle.xml", " 644"},
    };
    for (int n : {16, 32, 48, 64, 128, 256}) {
      const std::string s = std::to_string(n);
      t["usr/share/icons/hicolor/" + s + "x" + s + "/apps/nivorelle.png"] = " 644";
    }
    return t;
  }();
  return tree;
}

std::vector<int> ProcessesOf(const std::string& exe) {
  std::vector<int> pids;
  std::error_code ec;
  const fs::path want = fs::weakly_canonical(exe, ec);
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ec2;
    // A process that has just ended, or whose link may not be read, sets ec2 and is passed over.
    const fs::path p = fs::read_symlink(e.path() / "exe", ec2);
    if (!ec2 && p == want) pids.push_back(std::stoi(name));
  }
  return pids;
}

long LitPixels() {
  const nvtest::Image img = nvtest::Grab();
  long lit = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* p = img.At(x, y);
      // The three channels are summed: 20, 20, 20 still counts as dark, 61, 0, 0 as lit.
      if (p[0] + p[1] + p[2] > 60) ++lit;
    }
  return lit;
}

long WaitForLitPixels(long least) {
  long lit = 0;
  for (int i = 0; i < 100 && lit < least; ++i) {
    nvtest::SleepMs(100);
    lit = LitPixels();
  }
  return lit;
}

void PressKey(unsigned long w, const std::string& key) {
  // The release is a second command after a semicolon and names no window, so it is sent even when
  // the press has closed w; otherwise the key could stay down. key goes in unquoted, so it must be
  // a plain key name.
  nvtest::Sh("xdotool key --window " + std::to_string(w) + " " + key +
             " >/dev/null 2>&1; xdotool keyup " + key + " >/dev/null 2>&1");
}

}  // namespace pkgtest
