#pragma once
// Debian's XScreenSaver on the caller's private X server, running a copy of
// the real programs as its one saver, as an unprivileged user (it refuses to
// start savers as root). Shared by the host tests and the host benchmark.
#include <set>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "tests/support/nvtest.h"

namespace hosttest {

class HostWorld {
 public:
  // Copies the programs from NV_BIN_DIR into a folder the saver's user can
  // run them from, and makes that user a private home. Throws on failure.
  HostWorld();
  ~HostWorld();

  // key=value (UTF-8) into the saver user's settings file.
  void SetSetting(const std::string& key, const std::string& value);
  // Lets the saver's user play through the test's sound server.
  void OpenSoundServer();
  // A file the saver's user may read, in the shared folder; its path.
  std::string Share(const std::string& path);

  // Starts XScreenSaver with "GL: <launcher> <args>" as its only saver;
  // extraEnv (NAME=VALUE) reaches the saver. False when it did not answer.
  bool Start(const std::string& args = "--root", const std::vector<std::string>& extraEnv = {});
  // xscreensaver-command with one option (and its value); its exit status.
  int Command(const std::string& option, const std::string& value = "");

  // Processes running a program of ours from the copied folder.
  std::set<pid_t> Ours() const;
  size_t Count(const std::string& program) const;
  // Until `count` launchers and renderers run and every [x0, x1) column
  // range of the screen shows bills.
  bool WaitUntilDrawn(size_t count, const std::vector<std::pair<int, int>>& columns,
                      int timeoutMs = 30000);
  bool WaitUntilNoneOfOurs(int timeoutMs);

  std::string Log() const;
  const std::string& folder() const { return root_; }

 private:
  std::vector<std::string> AsUser(const std::vector<std::string>& argv) const;
  void GiveToUser(const std::string& path) const;

  uid_t uid_ = 0;
  gid_t gid_ = 0;
  std::string root_, app_, home_, pulseServer_, log_;
  nvtest::Proc host_;
};

// Share of clearly lit pixels in the column range [x0, x1) of a picture.
double LitShare(const nvtest::Image& img, int x0, int x1);

}  // namespace hosttest
