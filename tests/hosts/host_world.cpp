#include "tests/hosts/host_world.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/codepage.h"
#include "platform/profile.h"

namespace fs = std::filesystem;

namespace hosttest {

namespace {

constexpr const char* kUser = "nobody";

std::string Q(const std::string& s) { return "'" + s + "'"; }

}  // namespace

HostWorld::HostWorld() {
  const passwd* pw = getpwnam(kUser);
  if (!pw || pw->pw_uid == 0) throw std::runtime_error(std::string("no user ") + kUser);
  uid_ = pw->pw_uid;
  gid_ = pw->pw_gid;
  // The saver's user must reach its folders through the test's own.
  chmod(nvtest::TmpDir().c_str(), 0711);
  root_ = nvtest::TmpDir() + "/host";
  app_ = root_ + "/app";
  home_ = root_ + "/home";
  log_ = nvtest::TmpDir() + "/xscreensaver.log";
  fs::create_directories(app_);
  fs::create_directories(home_);
  chmod(root_.c_str(), 0755);
  chmod(app_.c_str(), 0755);
  for (const char* program : {"Nivorelle.scr", "Nivorelle.dll"}) {
    fs::copy_file(nvtest::BinDir() + "/" + program, app_ + "/" + program,
                  fs::copy_options::overwrite_existing);
    chmod((app_ + "/" + program).c_str(), 0755);
  }
  GiveToUser(home_);
  chmod(home_.c_str(), 0700);
}

HostWorld::~HostWorld() {
  if (host_.Running()) {
    host_.Kill(SIGTERM);
    host_.Wait(5000);
  }
  host_.Kill(SIGKILL);
  for (pid_t p : Ours()) kill(p, SIGKILL);
}

void HostWorld::GiveToUser(const std::string& path) const {
  [[maybe_unused]] int rc = chown(path.c_str(), uid_, gid_);
}

void HostWorld::SetSetting(const std::string& key, const std::string& value) {
  const std::string config = home_ + "/.config";
  const std::string folder = config + "/t_vosk_temp";
  const std::string ini = folder + "/Nivorelle.ini";
  fs::create_directories(folder);
  nv::profile::WriteString("Section", *nv::Utf8ToCp932(key), *nv::Utf8ToCp932(value), ini);
  for (const std::string& p : {config, folder, ini}) GiveToUser(p);
  chmod(folder.c_str(), 0700);
}

void HostWorld::OpenSoundServer() {
  const std::string sock = root_ + "/pulse.sock";
  if (nvtest::Sh("pactl load-module module-native-protocol-unix auth-anonymous=1 socket=" + Q(sock) +
                 " >/dev/null") != 0) {
    throw std::runtime_error("cannot open the sound server to " + std::string(kUser));
  }
  pulseServer_ = "unix:" + sock;
}

std::string HostWorld::Share(const std::string& path) {
  const std::string to = root_ + "/" + fs::path(path).filename().string();
  fs::copy_file(path, to, fs::copy_options::overwrite_existing);
  chmod(to.c_str(), 0644);
  return to;
}

std::vector<std::string> HostWorld::AsUser(const std::vector<std::string>& argv) const {
  std::vector<std::string> line = {"setpriv",
                                   "--reuid=" + std::to_string(uid_),
                                   "--regid=" + std::to_string(gid_),
                                   "--clear-groups",
                                   "--",
                                   "env",
                                   "-u",
                                   "XDG_CONFIG_HOME",
                                   "-u",
                                   "XDG_RUNTIME_DIR",
                                   "HOME=" + home_,
                                   "USER=" + std::string(kUser),
                                   "LOGNAME=" + std::string(kUser)};
  if (!pulseServer_.empty()) line.push_back("PULSE_SERVER=" + pulseServer_);
  line.insert(line.end(), argv.begin(), argv.end());
  return line;
}

bool HostWorld::Start(const std::string& args, const std::vector<std::string>& extraEnv) {
  const std::string prefs = home_ + "/.xscreensaver";
  nvtest::WriteFile(prefs,
                    "mode: one\n"
                    "selected: 0\n"
                    "timeout: 0:30:00\n"
                    "cycle: 0:30:00\n"
                    "lock: False\n"
                    "fade: False\n"
                    "unfade: False\n"
                    "splash: False\n"
                    "programs: GL: " +
                        app_ + "/Nivorelle.scr " + args + " \\n\n");
  GiveToUser(prefs);
  std::vector<std::string> argv = {"xscreensaver", "-no-splash", "-verbose"};
  std::vector<std::string> line = AsUser({});
  line.insert(line.end(), extraEnv.begin(), extraEnv.end());
  line.insert(line.end(), argv.begin(), argv.end());
  host_ = nvtest::Spawn(line, {}, log_);
  for (int i = 0; i < 200; ++i) {
    if (Command("-time") == 0) return true;
    nvtest::SleepMs(50);
  }
  return false;
}

int HostWorld::Command(const std::string& option, const std::string& value) {
  std::vector<std::string> argv = {"xscreensaver-command", option};
  if (!value.empty()) argv.push_back(value);
  std::string line;
  for (const std::string& a : AsUser(argv)) line += Q(a) + " ";
  return nvtest::Sh(line + ">/dev/null 2>&1");
}

std::set<pid_t> HostWorld::Ours() const {
  std::set<pid_t> pids;
  DIR* proc = opendir("/proc");
  if (!proc) return pids;
  while (dirent* e = readdir(proc)) {
    const pid_t pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/" + std::string(e->d_name) + "/exe", ec);
    if (!ec && exe.parent_path() == app_) pids.insert(pid);
  }
  closedir(proc);
  return pids;
}

size_t HostWorld::Count(const std::string& program) const {
  size_t n = 0;
  for (pid_t p : Ours()) {
    std::error_code ec;
    n += fs::read_symlink("/proc/" + std::to_string(p) + "/exe", ec).filename() == program;
  }
  return n;
}

bool HostWorld::WaitUntilDrawn(size_t count, const std::vector<std::pair<int, int>>& columns,
                               int timeoutMs) {
  for (int t = 0; t < timeoutMs; t += 100) {
    if (Count("Nivorelle.dll") == count && Count("Nivorelle.scr") == count) {
      const nvtest::Image shot = nvtest::Grab();
      bool all = true;
      for (auto [x0, x1] : columns) all = all && LitShare(shot, x0, x1) > 0.002;
      if (all) return true;
    }
    nvtest::SleepMs(100);
  }
  return false;
}

bool HostWorld::WaitUntilNoneOfOurs(int timeoutMs) {
  for (int t = 0; t < timeoutMs; t += 10) {
    if (Ours().empty()) return true;
    nvtest::SleepMs(10);
  }
  return false;
}

std::string HostWorld::Log() const { return nvtest::ReadFile(log_); }

double LitShare(const nvtest::Image& img, int x0, int x1) {
  if (img.width == 0 || x1 <= x0) return 0;
  size_t lit = 0, all = 0;
  for (int y = 0; y < img.height; y += 2) {
    for (int x = x0; x < x1 && x < img.width; x += 2) {
      const uint8_t* p = img.At(x, y);
      lit += p[0] + p[1] + p[2] > 120;
      ++all;
    }
  }
  return all ? double(lit) / double(all) : 0;
}

}  // namespace hosttest
