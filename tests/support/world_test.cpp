// The test world: what a test starts ends with its world, detached
// processes too, and a test started by hand outside one touches nothing.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/contract.h"
#include "tests/support/nvtest.h"

namespace {

// Alive and not a zombie waiting for init.
bool Alive(pid_t pid) {
  if (pid <= 0 || kill(pid, 0) != 0) return false;
  const std::string stat = nvtest::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

struct WorldCase {
  const char* name;
  const char* timeout;  // the wrapper's --timeout
  const char* after;    // what the command does once the sleeper runs
  int status;           // the wrapper's exit status
};

void PrintTo(const WorldCase& c, std::ostream* os) { *os << c.name; }

class WorldEnds : public ::testing::TestWithParam<WorldCase> {};

// A sleeper in a session of its own, its parent gone: no process group or
// parent of the wrapper's leads to it, as with a detached renderer.
TEST_P(WorldEnds, DetachedProcessesEndWithTheWorld) {
  const WorldCase& c = GetParam();
  const std::string pidFile = nvtest::WorldDir() + "/" + c.name + ".pid";
  const std::string command =
      std::string("env -u TEST_TMPDIR -u NV_WORLD '") + std::getenv("NV_SOURCE_DIR") +
      "/tests/support/envwrap.sh' --timeout " + c.timeout + " -- bash -c '(setsid sleep 300 " +
      ">/dev/null 2>&1 & echo $! >\"$1\"); " + c.after + "' _ '" + pidFile + "'";
  EXPECT_EQ(nvtest::Sh(command), c.status);
  const pid_t sleeper = std::atoi(nvtest::ReadFile(pidFile).c_str());
  ASSERT_GT(sleeper, 0) << "the sleeper never started";
  bool alive = true;
  for (int i = 0; i < 100 && (alive = Alive(sleeper)); ++i) usleep(50000);
  if (alive) kill(sleeper, SIGKILL);
  EXPECT_FALSE(alive) << "pid " << sleeper << " outlived its world";
}

INSTANTIATE_TEST_SUITE_P(Table, WorldEnds,
                         ::testing::Values(WorldCase{"command_ends", "30", "exit 3", 3},
                                           WorldCase{"command_times_out", "1", "sleep 60", 124}),
                         [](const auto& info) { return std::string(info.param.name); });

// The settings tests rewrite the settings file of whoever runs them: started
// by hand, with a real-looking home, they must refuse before touching it.
TEST(WorldRequired, SettingsTestOutsideItsWorldRefusesAndTouchesNothing) {
  const std::string home = nvtest::WorldDir() + "/someone";
  const std::string folder = home + "/.config/" + nv::kHandoverFolderName;
  ASSERT_EQ(nvtest::Sh("mkdir -p '" + folder + "'"), 0);
  const std::string ini = folder + "/" + nv::kSettingsFileName;
  const std::string mine = "[Section]\r\nNum= 1234\r\n";
  nvtest::WriteFile(ini, mine);
  // A world of another test beside it, which the home is not part of.
  const std::string other = nvtest::WorldDir() + "/other";
  ASSERT_EQ(nvtest::Sh("mkdir -p '" + other + "/home'"), 0);
  const std::string otherWorld = " TEST_TMPDIR='" + other + "' NV_WORLD='" + other + "'";
  const struct {
    const char* what;
    std::string env;
  } outside[] = {
      {"no world", "env -u TEST_TMPDIR -u NV_WORLD -u XDG_CONFIG_HOME HOME='" + home + "'"},
      {"home outside the world", "env -u XDG_CONFIG_HOME HOME='" + home + "'" + otherWorld},
      {"config outside the world",
       "env HOME='" + other + "/home' XDG_CONFIG_HOME='" + home + "/.config'" + otherWorld},
  };
  for (const auto& o : outside) {
    SCOPED_TRACE(o.what);
    const std::string err = nvtest::WorldDir() + "/refusal.txt";
    EXPECT_EQ(nvtest::Sh(o.env + " '" NV_SETTINGS_TEST "' >/dev/null 2>'" + err + "'"), 2);
    EXPECT_NE(nvtest::ReadFile(err).find("runs only in its own world"), std::string::npos) << nvtest::ReadFile(err);
    EXPECT_EQ(nvtest::ReadFile(ini), mine);
    // Nothing beside it either: no temporary files, no music folder.
    EXPECT_EQ(nvtest::Sh("[ \"$(find '" + home + "' -mindepth 1 | wc -l)\" = 3 ]"), 0);
  }
  // Listing needs no world and touches nothing.
  EXPECT_EQ(nvtest::Sh("env -u TEST_TMPDIR -u NV_WORLD HOME='" + home + "' '" NV_SETTINGS_TEST
                "' --gtest_list_tests >/dev/null"),
            0);
  EXPECT_EQ(nvtest::ReadFile(ini), mine);
}

}  // namespace
