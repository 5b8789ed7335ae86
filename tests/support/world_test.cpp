// The test world: what a test starts ends with its world, detached
// processes too, and a test started by hand outside one touches nothing.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <map>
#include <sstream>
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

std::string Envwrap() {
  return std::string(std::getenv("NV_SOURCE_DIR")) + "/tests/support/envwrap.sh";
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
  const std::string command = "env -u TEST_TMPDIR -u NV_WORLD '" + Envwrap() + "' --timeout " +
                              c.timeout + " -- bash -c '(setsid sleep 300 " +
                              ">/dev/null 2>&1 & echo $! >\"$1\"); " + c.after + "' _ '" + pidFile +
                              "'";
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

// NAME=VALUE entries, NUL-separated (env -0).
std::map<std::string, std::string> ParseEnv(const std::string& text) {
  std::map<std::string, std::string> vars;
  std::istringstream in(text);
  for (std::string entry; std::getline(in, entry, '\0');) {
    const size_t eq = entry.find('=');
    if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  return vars;
}

struct EnvCase {
  const char* name;
  const char* flags;  // the wrapper's
  bool display;
  bool bus;  // a session bus of the world's own
};

void PrintTo(const EnvCase& c, std::ostream* os) { *os << c.name; }

class WorldEnvironment : public ::testing::TestWithParam<EnvCase> {};

// What the programs read from the environment is the world's, whatever the
// caller's: a desktop session's locale, PATH, display, runtime folder and
// bus stay outside. Without a bus of its own, a client finds none and starts
// none, even with a display to autolaunch one on.
TEST_P(WorldEnvironment, IsTheWorldsWhateverTheCallersWas) {
  const EnvCase& c = GetParam();
  const std::string dir = nvtest::WorldDir() + "/" + c.name;
  ASSERT_EQ(nvtest::Sh("mkdir -p '" + dir + "'"), 0);
  const std::string caller =
      "env -u TEST_TMPDIR -u NV_WORLD LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 LANGUAGE=ja "
      "PATH=/nonexistent:/usr/bin:/bin DISPLAY=:4242 WAYLAND_DISPLAY=wayland-9 "
      "XDG_RUNTIME_DIR=/run/user/4242 DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus "
      "XSCREENSAVER_WINDOW=0x123 QT_QPA_PLATFORM=wayland NV_PASSED=yes UBSAN_OPTIONS=passed=1";
  const std::string inside =
      "env -0 >\"$1/env\"; locale charmap >\"$1/charmap\"; "
      "dbus-send --session --print-reply --dest=org.freedesktop.DBus / "
      "org.freedesktop.DBus.GetId >/dev/null 2>\"$1/dbus-send.err\"; echo $? >\"$1/dbus-send\"; "
      "grep -lsxzF \"NV_WORLD=$NV_WORLD\" /proc/[0-9]*/environ | while read -r f; do "
      "cat \"${f%environ}comm\"; done >\"$1/processes\"; "
      "pgrep -f \"^dbus-daemon --session .*$NV_WORLD\" >\"$1/bus.pid\"; true";
  ASSERT_EQ(nvtest::Sh(caller + " '" + Envwrap() + "' " + c.flags + " --timeout 30 -- bash -c '" +
                       inside + "' _ '" + dir + "'"),
            0);
  auto vars = ParseEnv(nvtest::ReadFile(dir + "/env"));
  const std::string world = vars["NV_WORLD"];
  ASSERT_FALSE(world.empty());
  EXPECT_NE(world, nvtest::WorldDir());
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "TMPDIR"}) {
    EXPECT_EQ(vars[name].rfind(world + "/", 0), 0u) << name << "=" << vars[name];
  }
  EXPECT_EQ(vars["PATH"], std::string(std::getenv("NV_SOURCE_DIR")) +
                              "/tests/support/desktop:"
                              "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin");
  EXPECT_EQ(vars["LANG"], "C.UTF-8");
  EXPECT_EQ(nvtest::ReadFile(dir + "/charmap"), "UTF-8\n");
  for (const char* name : {"LC_ALL", "LANGUAGE", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR",
                           "XSCREENSAVER_WINDOW", "QT_QPA_PLATFORM"}) {
    EXPECT_EQ(vars.count(name), 0u) << name << "=" << vars[name];
  }
  // The test's own inputs stay.
  EXPECT_EQ(vars["NV_PASSED"], "yes");
  EXPECT_EQ(vars["UBSAN_OPTIONS"], "passed=1");
  if (c.display) {
    EXPECT_NE(vars["DISPLAY"], "");
    EXPECT_NE(vars["DISPLAY"], ":4242");
  } else {
    EXPECT_EQ(vars.count("DISPLAY"), 0u) << vars["DISPLAY"];
  }
  const std::string processes = nvtest::ReadFile(dir + "/processes");
  EXPECT_EQ(processes.find("dbus-launch"), std::string::npos) << processes;
  if (c.bus) {
    EXPECT_EQ(nvtest::ReadFile(dir + "/dbus-send"), "0\n")
        << nvtest::ReadFile(dir + "/dbus-send.err");
    EXPECT_EQ(vars["DBUS_SESSION_BUS_ADDRESS"].rfind("unix:path=" + world + "/", 0), 0u)
        << vars["DBUS_SESSION_BUS_ADDRESS"];
    // Ended with the world.
    const pid_t daemon = std::atoi(nvtest::ReadFile(dir + "/bus.pid").c_str());
    ASSERT_GT(daemon, 0) << "no bus in " << processes;
    bool alive = true;
    for (int i = 0; i < 100 && (alive = Alive(daemon)); ++i) usleep(50000);
    EXPECT_FALSE(alive) << "the world's bus outlived it";
  } else {
    EXPECT_NE(nvtest::ReadFile(dir + "/dbus-send"), "0\n");
    EXPECT_EQ(processes.find("dbus-daemon"), std::string::npos) << processes;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, WorldEnvironment,
                         ::testing::Values(EnvCase{"plain", "", false, false},
                                           EnvCase{"x", "--x", true, false},
                                           EnvCase{"wm", "--wm", true, true},
                                           EnvCase{"dbus", "--dbus", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Whatever browsers the machine has, the desktop's openers in a world are
// its stand-ins: the address reaches the test's $BROWSER when it set one
// ("%s" taken, an address with quotes kept whole), else it is only noted.
TEST(WorldDesktop, OpenersAreStandInsThatStartNoBrowser) {
  const std::string dir = nvtest::WorldDir();
  const std::string desktop = std::string(std::getenv("NV_SOURCE_DIR")) + "/tests/support/desktop/";
  for (const char* name :
       {"xdg-open", "xdg-email", "x-www-browser", "sensible-browser", "www-browser"}) {
    const std::string where = dir + "/where";
    ASSERT_EQ(nvtest::Sh(std::string("command -v ") + name + " >'" + where + "'"), 0) << name;
    EXPECT_EQ(nvtest::ReadFile(where), desktop + name + "\n");
  }
  const std::string address = "https://example.test/a?b=1&c='d\"e$f";
  const std::string noted = dir + "/opened";
  nvtest::WriteFile(dir + "/address", address);
  const std::string quoted = " \"$(cat '" + dir + "/address')\"";
  ASSERT_EQ(nvtest::Sh("env -u BROWSER xdg-open" + quoted), 0);
  EXPECT_EQ(nvtest::ReadFile(noted), "xdg-open " + address + "\n");
  const std::string got = dir + "/got";
  const std::string browser = dir + "/browser.sh";
  nvtest::WriteFile(browser, "#!/bin/sh\nprintf '%s|' \"$@\" >>'" + got + "'\n");
  ASSERT_EQ(nvtest::Sh("chmod +x '" + browser + "'"), 0);
  ASSERT_EQ(nvtest::Sh("BROWSER='/nonexistent/b:" + browser + " --new %s' x-www-browser" + quoted +
                       " 2>/dev/null"),
            0);
  EXPECT_EQ(nvtest::ReadFile(got), "--new|" + address + "|");
  EXPECT_EQ(nvtest::ReadFile(noted), "xdg-open " + address + "\n") << "noted only without BROWSER";
}

// A display name that nothing answers on, and that a server started
// meanwhile does not take.
TEST(UnusedDisplay, NothingAnswersAndNoServerTakesIt) {
  std::string name;
  {
    const nvtest::UnusedDisplay display;
    name = display.name();
    ASSERT_FALSE(name.empty());
    EXPECT_NE(nvtest::Sh("xdpyinfo -display " + name + " >/dev/null 2>&1"), 0);
    const std::string log = nvtest::WorldDir() + "/xvfb.log";
    EXPECT_NE(nvtest::Sh("timeout 10 Xvfb " + name + " -nolisten tcp >'" + log + "' 2>&1"), 0);
    EXPECT_NE(nvtest::ReadFile(log).find("already active"), std::string::npos)
        << nvtest::ReadFile(log);
  }
  EXPECT_FALSE(nvtest::Exists("/tmp/.X" + name.substr(1) + "-lock"));
}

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
    EXPECT_NE(nvtest::ReadFile(err).find("runs only in its own world"), std::string::npos)
        << nvtest::ReadFile(err);
    EXPECT_EQ(nvtest::ReadFile(ini), mine);
    // Nothing beside it either: no temporary files, no music folder.
    EXPECT_EQ(nvtest::Sh("[ \"$(find '" + home + "' -mindepth 1 | wc -l)\" = 3 ]"), 0);
  }
  // Listing needs no world and touches nothing.
  EXPECT_EQ(nvtest::Sh("env -u TEST_TMPDIR -u NV_WORLD HOME='" + home +
                       "' '" NV_SETTINGS_TEST "' --gtest_list_tests >/dev/null"),
            0);
  EXPECT_EQ(nvtest::ReadFile(ini), mine);
}

}  // namespace
