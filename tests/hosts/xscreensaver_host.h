#pragma once
// Debian's XScreenSaver on the test's private X server, running a copy of the
// real programs as its one saver, as an unprivileged user.
#include <gtest/gtest.h>

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/codepage.h"
#include "platform/profile.h"
#include "tests/music/music_support.h"
#include "tests/support/nvtest.h"

namespace fs = std::filesystem;

namespace hosttest {

// XScreenSaver refuses to start savers as root: it runs as this user.
constexpr const char* kUser = "nobody";

struct Account {
  uid_t uid = 0;
  gid_t gid = 0;
};

inline Account Nobody() {
  const passwd* pw = getpwnam(kUser);
  if (!pw) return {};
  return {pw->pw_uid, pw->pw_gid};
}

inline std::string Q(const std::string& s) { return "'" + s + "'"; }

// Pids of the processes running one of our programs from this folder.
inline std::set<pid_t> OurProcesses(const std::string& appDir) {
  std::set<pid_t> pids;
  DIR* proc = opendir("/proc");
  if (!proc) return pids;
  while (dirent* e = readdir(proc)) {
    const pid_t pid = atoi(e->d_name);
    if (pid <= 0) continue;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/" + std::string(e->d_name) + "/exe", ec);
    if (!ec && exe.parent_path() == appDir) pids.insert(pid);
  }
  closedir(proc);
  return pids;
}

inline size_t CountWithName(const std::set<pid_t>& pids, const std::string& name) {
  size_t n = 0;
  for (pid_t p : pids) {
    std::error_code ec;
    n += fs::read_symlink("/proc/" + std::to_string(p) + "/exe", ec).filename() == name;
  }
  return n;
}

// Share of pixels in the column range [x0, x1) that are clearly lit.
inline double LitShare(const nvtest::Image& img, int x0, int x1) {
  if (img.width == 0 || x1 <= x0) return 0;
  size_t lit = 0, all = 0;
  for (int y = 0; y < img.height; y += 2) {
    for (int x = x0; x < x1; x += 2) {
      const uint8_t* p = img.At(x, y);
      lit += p[0] + p[1] + p[2] > 120;
      ++all;
    }
  }
  return double(lit) / double(all);
}

class XScreenSaverHost : public ::testing::Test {
 protected:
  void SetUp() override {
    account_ = Nobody();
    ASSERT_NE(account_.uid, 0u) << "no user " << kUser;
    // The saver's user must reach its folders through the test's own.
    chmod(nvtest::TmpDir().c_str(), 0711);
    root_ = nvtest::TmpDir() + "/host";
    app_ = root_ + "/app";
    home_ = root_ + "/home";
    fs::create_directories(app_);
    fs::create_directories(home_);
    chmod(root_.c_str(), 0755);
    chmod(app_.c_str(), 0755);
    for (const char* program : {"Nivorelle.scr", "Nivorelle.dll"}) {
      fs::copy_file(nvtest::BinDir() + "/" + program, app_ + "/" + program,
                    fs::copy_options::overwrite_existing);
      chmod((app_ + "/" + program).c_str(), 0755);
    }
    ASSERT_EQ(chown(home_.c_str(), account_.uid, account_.gid), 0);
    chmod(home_.c_str(), 0700);
  }

  void TearDown() override {
    if (host_.Running()) host_.Kill(SIGTERM);
    host_.Wait(5000);
    host_.Kill(SIGKILL);
    for (pid_t p : OurProcesses(app_)) kill(p, SIGKILL);
  }

  // A file in the saver user's home, owned by that user.
  void WriteHomeFile(const std::string& rel, const std::string& bytes) {
    const std::string path = home_ + "/" + rel;
    fs::create_directories(fs::path(path).parent_path());
    nvtest::WriteFile(path, bytes);
    for (fs::path p = path; p.string().size() > home_.size(); p = p.parent_path()) {
      [[maybe_unused]] int rc = chown(p.c_str(), account_.uid, account_.gid);
    }
  }

  // The settings file in the saver user's hand-over folder.
  void SetSetting(const std::string& key, const std::string& value) {
    const std::string folder = home_ + "/.config/t_vosk_temp";
    fs::create_directories(folder);
    const std::string ini = folder + "/Nivorelle.ini";
    nv::profile::WriteString("Section", *nv::Utf8ToCp932(key), *nv::Utf8ToCp932(value), ini);
    for (const std::string& p : {home_ + "/.config", folder, ini}) {
      [[maybe_unused]] int rc = chown(p.c_str(), account_.uid, account_.gid);
    }
    chmod(folder.c_str(), 0700);
  }

  // A command line run as the saver's user, with its home and this display.
  std::vector<std::string> AsUser(std::vector<std::string> argv) {
    std::vector<std::string> line = {
        "setpriv", "--reuid=" + std::to_string(account_.uid),
        "--regid=" + std::to_string(account_.gid), "--clear-groups", "--",
        "env", "-u", "XDG_CONFIG_HOME", "-u", "XDG_RUNTIME_DIR", "HOME=" + home_,
        "USER=" + std::string(kUser), "LOGNAME=" + std::string(kUser)};
    if (!pulseServer_.empty()) line.push_back("PULSE_SERVER=" + pulseServer_);
    line.insert(line.end(), argv.begin(), argv.end());
    return line;
  }

  int Command(const std::string& what) {
    std::string line;
    for (const std::string& a : AsUser({"xscreensaver-command", what})) line += Q(a) + " ";
    return nvtest::Sh(line + ">/dev/null 2>&1");
  }

  // Lets the saver's user play through this world's sound server.
  void OpenSoundServer() {
    const std::string sock = root_ + "/pulse.sock";
    ASSERT_EQ(nvtest::Sh("pactl load-module module-native-protocol-unix auth-anonymous=1 socket=" +
                         Q(sock) + " >/dev/null"),
              0);
    pulseServer_ = "unix:" + sock;
  }

  void StartHost() {
    WriteHomeFile(".xscreensaver",
                  "mode: one\n"
                  "selected: 0\n"
                  "timeout: 0:30:00\n"
                  "cycle: 0:30:00\n"
                  "lock: False\n"
                  "fade: False\n"
                  "unfade: False\n"
                  "splash: False\n"
                  "programs: GL: " + app_ + "/Nivorelle.scr --root \\n\n");
    host_ = nvtest::Spawn(AsUser({"xscreensaver", "-no-splash", "-verbose"}), {},
                          nvtest::TmpDir() + "/xscreensaver.log");
    for (int i = 0; i < 200 && Command("-time") != 0; ++i) nvtest::SleepMs(50);
    ASSERT_EQ(Command("-time"), 0) << nvtest::ReadFile(nvtest::TmpDir() + "/xscreensaver.log");
  }

  // Polls until both launcher and renderer run `count` times and every
  // monitor's column range shows bills.
  bool WaitUntilDrawn(size_t count, const std::vector<std::pair<int, int>>& columns) {
    for (int i = 0; i < 300; ++i) {
      const std::set<pid_t> ours = OurProcesses(app_);
      if (CountWithName(ours, "Nivorelle.dll") == count &&
          CountWithName(ours, "Nivorelle.scr") == count) {
        const nvtest::Image shot = nvtest::Grab();
        bool all = true;
        for (auto [x0, x1] : columns) all = all && LitShare(shot, x0, x1) > 0.002;
        if (all) return true;
      }
      nvtest::SleepMs(100);
    }
    return false;
  }

  bool WaitUntilNoneOfOurs(int timeoutMs) {
    for (int t = 0; t < timeoutMs; t += 50) {
      if (OurProcesses(app_).empty()) return true;
      nvtest::SleepMs(50);
    }
    return false;
  }

  std::string Log() { return nvtest::ReadFile(nvtest::TmpDir() + "/xscreensaver.log"); }

  Account account_;
  std::string root_, app_, home_, pulseServer_;
  nvtest::Proc host_;
};

}  // namespace hosttest
