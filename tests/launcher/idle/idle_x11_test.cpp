// The idle watcher on a private X server with a window manager and a
// session bus of its own: it starts the real run after the idle time, the
// run ends at the next input, inhibitors keep it away, and nothing is left
// behind.
// gtest before Xlib, whose None it would trip over.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "launcher/idle/idle_command.h"
#include "platform/contract.h"
#include "platform/handover.h"
#include "tests/support/renderer_support.h"
#include "tests/support/nvtest.h"

namespace fs = std::filesystem;

namespace {

const std::string kRendererTitle = nv::kRendererWindowTitle;
constexpr int kLongMs = 30000;

std::string Log() { return nvtest::TmpDir() + "/watcher.log"; }
std::string BusClients() { return nvtest::SourceDir() + "/tests/launcher/idle/bus_clients.py"; }

bool WaitForText(const std::string& path, const std::string& text, int timeoutMs) {
  for (int i = 0; i < timeoutMs / 20; ++i) {
    if (nvtest::ReadFile(path).find(text) != std::string::npos) return true;
    nvtest::SleepMs(20);
  }
  return false;
}

bool NameOwned(const std::string& name) {
  return nvtest::Sh(
             "dbus-send --session --print-reply --dest=org.freedesktop.DBus "
             "/org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:" +
             name + " 2>/dev/null | grep -q 'boolean true'") == 0;
}

nvtest::Proc StartWatcher(const std::string& seconds, const std::vector<std::string>& env = {}) {
  // From a fresh idle time: the server may have been idle long already.
  nvtest::Sh("xdotool mousemove 5 5");
  return nvtest::Spawn({nvtest::LauncherProgram(), "--idle", seconds}, env, Log());
}

// Once the watcher has said which source it watches.
bool WaitWatching(nvtest::Proc& watcher) {
  for (int i = 0; i < kLongMs / 20 && watcher.Running(); ++i) {
    if (nvtest::ReadFile(Log()).find("watching") != std::string::npos) return true;
    nvtest::SleepMs(20);
  }
  return false;
}

bool Alive(pid_t pid) {
  // A zombie is gone for our purpose only once reaped by its parent.
  return fs::exists("/proc/" + std::to_string(pid));
}

bool WaitAllGone(const std::set<pid_t>& pids, int timeoutMs) {
  for (int i = 0; i < timeoutMs / 20; ++i) {
    bool any = false;
    for (pid_t p : pids) any = any || Alive(p);
    if (!any) return true;
    nvtest::SleepMs(20);
  }
  return false;
}

std::vector<std::string> RunNotes() {
  std::vector<std::string> notes;
  const std::string dir = nv::HandoverFolder();
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename();
    if (name.rfind("run-", 0) == 0) notes.push_back(name);
  }
  return notes;
}

// The saver's window, once it shows and has drawn the scene.
unsigned long WaitForDrawnRun(int timeoutMs) {
  const unsigned long w = nvtest::WaitForWindow(kRendererTitle, timeoutMs);
  if (!w) return 0;
  long lit = 0;
  for (int i = 0; i < 300 && lit <= 3000; ++i) {
    lit = nvtest::LitPixels(nvtest::Grab(0));
    if (lit <= 3000) nvtest::SleepMs(50);
  }
  return lit > 3000 ? w : 0;
}

// Both ways to the server's idle time: SYNC's alarms, and MIT-SCREEN-SAVER
// polled (servers without IDLETIME, or NIVORELLE_IDLE_X11=poll).
struct Way {
  const char* name;
  std::vector<std::string> env;
  const char* says;
};

class IdleX11Ways : public testing::TestWithParam<Way> {};

TEST_P(IdleX11Ways, AfterTheIdleTimeTheRunShowsAndInputEndsItThenItWatchesAgain) {
  nvtest::Proc watcher = StartWatcher("2", GetParam().env);
  ASSERT_TRUE(WaitWatching(watcher)) << nvtest::ReadFile(Log());
  EXPECT_NE(nvtest::ReadFile(Log()).find(GetParam().says), std::string::npos)
      << nvtest::ReadFile(Log());
  // Pointer motion, then a key the run itself ends on: each ends the run,
  // and the watcher starts the next one after the idle time.
  for (const char* input : {"mousemove 300 200", "key a", "mousemove 10 400"}) {
    SCOPED_TRACE(input);
    ASSERT_NE(WaitForDrawnRun(kLongMs), 0u) << nvtest::ReadFile(Log());
    const std::set<pid_t> run = nvtest::Descendants(watcher.pid());
    ASSERT_FALSE(run.empty());
    const int64_t t0 = nvtest::MonotonicNs();
    ASSERT_EQ(nvtest::Sh(std::string("xdotool ") + input), 0);
    EXPECT_TRUE(nvtest::WaitForNoWindow(kRendererTitle, 10000));
    EXPECT_TRUE(WaitAllGone(run, 10000));
    std::printf("input (%s) to the run gone: %.0f ms\n", input,
                double(nvtest::MonotonicNs() - t0) / 1e6);
    EXPECT_TRUE(watcher.Running());
  }
  ASSERT_NE(WaitForDrawnRun(kLongMs), 0u);
  watcher.Kill(SIGTERM);
  EXPECT_EQ(watcher.Wait(10000), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, IdleX11Ways,
    testing::Values(Way{"SyncAlarms", {}, "IDLETIME (SYNC)"},
                    Way{"ScreenSaverPolled", {"NIVORELLE_IDLE_X11=poll"}, "MIT-SCREEN-SAVER"}),
    [](const testing::TestParamInfo<Way>& i) { return i.param.name; });

// The server's own blanking, due before the watcher's time, does not end
// the run, and its setting is left as the user made it. (Xvfb's blanking
// does not show in a grab, so whether it would hide the run is not seen.)
TEST(IdleX11, TheServersOwnSaverDoesNotHideTheRun) {
  ASSERT_EQ(nvtest::Sh("xset s 1 1"), 0);
  nvtest::Proc watcher = StartWatcher("3");
  ASSERT_NE(WaitForDrawnRun(kLongMs), 0u) << nvtest::ReadFile(Log());
  nvtest::SleepMs(3000);
  EXPECT_NE(WaitForDrawnRun(1), 0u) << "blanked over\n" << nvtest::ReadFile(Log());
  watcher.Kill(SIGTERM);
  EXPECT_EQ(watcher.Wait(10000), 0);
  // Left as the user set it.
  EXPECT_EQ(nvtest::Sh("xset q | grep -q 'timeout:  1 '"), 0);
}

TEST(IdleX11, SigtermMidRunLeavesNothingBehind) {
  nvtest::Proc watcher = StartWatcher("1");
  ASSERT_NE(WaitForDrawnRun(kLongMs), 0u) << nvtest::ReadFile(Log());
  const std::set<pid_t> run = nvtest::Descendants(watcher.pid());
  ASSERT_GE(run.size(), 2u) << "the launcher and its renderer";
  EXPECT_FALSE(RunNotes().empty());
  watcher.Kill(SIGTERM);
  EXPECT_EQ(watcher.Wait(10000), 0);
  EXPECT_TRUE(WaitAllGone(run, 10000));
  EXPECT_TRUE(nvtest::WaitForNoWindow(kRendererTitle, 10000));
  EXPECT_TRUE(RunNotes().empty());
  // The bus name went with it.
  EXPECT_NE(nvtest::Sh("dbus-send --session --print-reply --dest=org.freedesktop.DBus "
                       "/org/freedesktop/DBus org.freedesktop.DBus.GetNameOwner "
                       "string:org.freedesktop.ScreenSaver >/dev/null 2>&1"),
            0);
  // A new watcher takes the lock at once.
  nvtest::Proc again = StartWatcher("600");
  EXPECT_TRUE(WaitWatching(again)) << nvtest::ReadFile(Log());
}

TEST(IdleX11, SecondWatcherSaysSoInOneLineAndExitsZero) {
  nvtest::Proc watcher = StartWatcher("600");
  ASSERT_TRUE(WaitWatching(watcher)) << nvtest::ReadFile(Log());
  const nvtest::Outcome second = nvtest::Run(nvtest::LauncherProgram() + " --idle 5");
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(nvtest::Lines(second.err), 1) << second.err;
  EXPECT_NE(second.err.find("already"), std::string::npos) << second.err;
  EXPECT_TRUE(watcher.Running());
  // It lives for the whole session: none of the toolkit's libraries mapped.
  const std::string maps = nvtest::ReadFile("/proc/" + std::to_string(watcher.pid()) + "/maps");
  EXPECT_NE(maps.find("nivorelle-idle"), std::string::npos);
  EXPECT_EQ(maps.find("libQt6"), std::string::npos);
}

// Without its own program beside it, the launcher watches by itself.
TEST(IdleX11, LauncherWithoutTheWatchersProgramWatchesItself) {
  const std::string dir = nvtest::TmpDir() + "/app";
  fs::create_directories(dir);
  for (const char* name : {nv::kLauncherFileName, nv::kRendererFileName})
    fs::copy_file(nvtest::BinDir() + "/" + name, dir + "/" + name);
  nvtest::Sh("xdotool mousemove 5 5");
  nvtest::Proc watcher = nvtest::Spawn({dir + "/" + nv::kLauncherFileName, "--idle", "1"}, {},
                                       Log());
  ASSERT_TRUE(WaitWatching(watcher)) << nvtest::ReadFile(Log());
  EXPECT_EQ(nvtest::ReadFile("/proc/" + std::to_string(watcher.pid()) + "/comm"),
            std::string(nv::kLauncherFileName).substr(0, 15) + "\n");
  ASSERT_NE(WaitForDrawnRun(kLongMs), 0u) << nvtest::ReadFile(Log());
  const std::set<pid_t> run = nvtest::Descendants(watcher.pid());
  ASSERT_EQ(nvtest::Sh("xdotool mousemove 200 200"), 0);
  EXPECT_TRUE(WaitAllGone(run, 10000));
  watcher.Kill(SIGTERM);
  EXPECT_EQ(watcher.Wait(10000), 0);
}

// A run that ends at once without input (a settings dialog open, say) is
// started again only after another whole idle time, not over and over.
TEST(IdleX11, RunThatEndsAtOnceWaitsAnotherIdleTime) {
  const std::string dir = nvtest::TmpDir() + "/quick";
  const std::string starts = nvtest::TmpDir() + "/starts";
  fs::create_directories(dir);
  fs::copy_file(nvtest::BinDir() + "/" + nv::idle::kIdleProgramName,
                dir + "/" + nv::idle::kIdleProgramName);
  const std::string launcher = dir + "/" + nv::kLauncherFileName;
  nvtest::WriteFile(launcher, "#!/bin/sh\necho \"$*\" >> '" + starts + "'\n");
  fs::permissions(launcher, fs::perms::owner_all);
  for (const char* way : {"", "NIVORELLE_IDLE_X11=poll"}) {
    SCOPED_TRACE(way);
    fs::remove(starts);
    nvtest::Sh("xdotool mousemove 5 5");
    nvtest::Proc watcher = nvtest::Spawn({dir + "/" + nv::idle::kIdleProgramName, "--idle", "1"},
                                         {*way ? way : "NIVORELLE_IDLE_X11"}, Log());
    nvtest::SleepMs(4500);
    watcher.Kill(SIGTERM);
    EXPECT_EQ(watcher.Wait(10000), 0);
    const std::string lines = nvtest::ReadFile(starts);
    std::printf("%s: %d runs started in 4.5 s\n", *way ? way : "SYNC", nvtest::Lines(lines));
    EXPECT_GE(nvtest::Lines(lines), 1) << nvtest::ReadFile(Log());
    EXPECT_LE(nvtest::Lines(lines), 6) << "started over and over";
    EXPECT_EQ(lines.substr(0, 3), "/s\n");
  }
}

// Each stands where the bus inhibition does: how an inhibition ends.
enum class Release { UnInhibit, HolderLeavesTheBus };

class IdleX11Inhibit : public testing::TestWithParam<Release> {};

TEST_P(IdleX11Inhibit, InhibitionKeepsTheRunAwayAndItsEndLetsItStart) {
  nvtest::Proc watcher = StartWatcher("2");
  ASSERT_TRUE(WaitWatching(watcher)) << nvtest::ReadFile(Log());
  const std::string cookie = nvtest::TmpDir() + "/cookie";
  nvtest::Proc holder =
      nvtest::Spawn({"python3", nvtest::SourceDir() + "/tests/launcher/idle/inhibit_holder.py", cookie}, {},
                    nvtest::TmpDir() + "/holder.log");
  for (int i = 0; i < kLongMs / 20 && !nvtest::Exists(cookie) && holder.Running(); ++i)
    nvtest::SleepMs(20);
  ASSERT_TRUE(nvtest::Exists(cookie)) << nvtest::ReadFile(nvtest::TmpDir() + "/holder.log");
  // A run that began before the inhibition ends at this input.
  nvtest::Sh("xdotool mousemove 50 50");
  ASSERT_TRUE(nvtest::WaitForNoWindow(kRendererTitle, 10000));
  // Another caller cannot release it, even knowing the cookie.
  const nvtest::Outcome steal = nvtest::Run("python3 " + BusClients() + " steal " + cookie);
  EXPECT_EQ(steal.out.rfind("refused", 0), 0u) << steal.out << steal.err;
  // Well past the idle time, nothing starts.
  nvtest::SleepMs(5000);
  EXPECT_EQ(nvtest::WaitForWindow(kRendererTitle, 1), 0u);
  // Said once for the hold, naming the application and its reason.
  const std::string said = "held back by org.freedesktop.ScreenSaver: inhibit_holder, a film\n";
  EXPECT_NE(nvtest::ReadFile(Log()).find(said), std::string::npos) << nvtest::ReadFile(Log());
  EXPECT_EQ(nvtest::ReadFile(Log()).find(said), nvtest::ReadFile(Log()).rfind(said));
  const int64_t t0 = nvtest::MonotonicNs();
  if (GetParam() == Release::UnInhibit) {
    holder.Kill(SIGUSR1);
  } else {
    holder.Kill(SIGKILL);
  }
  // The user is still away: the run starts then.
  EXPECT_NE(WaitForDrawnRun(kLongMs), 0u) << nvtest::ReadFile(Log());
  std::printf("inhibition ended to the run's window: %.0f ms\n",
              double(nvtest::MonotonicNs() - t0) / 1e6);
  if (GetParam() == Release::UnInhibit) {
    EXPECT_TRUE(holder.Running());
  }
  watcher.Kill(SIGTERM);
  EXPECT_EQ(watcher.Wait(10000), 0);
}

INSTANTIATE_TEST_SUITE_P(Ends, IdleX11Inhibit,
                         testing::Values(Release::UnInhibit, Release::HolderLeavesTheBus),
                         [](const testing::TestParamInfo<Release>& i) {
                           return i.param == Release::UnInhibit ? "UnInhibit" : "HolderLeavesTheBus";
                         });

// xdg-screensaver suspend, as a player without the bus calls it; in this
// session (no desktop of its own) it turns the X server's saver off until
// the window it names is gone.
TEST(IdleX11, XdgScreensaverSuspendKeepsTheRunAwayWhileItsWindowLives) {
  Display* dpy = XOpenDisplay(nullptr);
  ASSERT_NE(dpy, nullptr);
  const Window player = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 64, 64, 0, 0, 0);
  XMapWindow(dpy, player);
  XSync(dpy, False);
  ASSERT_EQ(nvtest::Sh("xdg-screensaver suspend " + std::to_string(player)), 0);
  nvtest::Proc watcher = StartWatcher("2");
  ASSERT_TRUE(WaitWatching(watcher)) << nvtest::ReadFile(Log());
  nvtest::SleepMs(6000);
  EXPECT_EQ(nvtest::WaitForWindow(kRendererTitle, 1), 0u);
  // The window gone, xdg-screensaver turns the server's saver back on.
  XDestroyWindow(dpy, player);
  XSync(dpy, False);
  EXPECT_NE(WaitForDrawnRun(kLongMs), 0u) << nvtest::ReadFile(Log());
  XCloseDisplay(dpy);
  watcher.Kill(SIGTERM);
  EXPECT_EQ(watcher.Wait(10000), 0);
}

struct Line {
  const char* args;
  int status;
  const char* says;
};

// Bad lines, and a session with nothing to watch: one line each.
TEST(IdleX11, BadLinesAndNoSourceSayOneLineAndExitOne) {
  const Line lines[] = {
      {"--idle", 1, "1 to 86400"},
      {"--idle 0", 1, "1 to 86400"},
      {"--idle 86401", 1, "1 to 86400"},
      {"--idle -5", 1, "1 to 86400"},
      {"--idle 1.5", 1, "1 to 86400"},
      {"--idle 10s", 1, "1 to 86400"},
      {"--idle ''", 1, "1 to 86400"},
      {"--idle 5 6", 1, "1 to 86400"},
      {"--idle 99999999999999999999", 1, "1 to 86400"},
      {"--idle=", 1, "1 to 86400"},
      {"--idle=0", 1, "1 to 86400"},
      {"--idle=5 6", 1, "1 to 86400"},
      {"-idle 600", 1, "--idle SECONDS"},
      {"/idle 600", 1, "--idle SECONDS"},
      {"--idel 600", 1, "unknown option"},
  };
  for (const Line& l : lines) {
    SCOPED_TRACE(l.args);
    const nvtest::Outcome o = nvtest::Run(nvtest::LauncherProgram() + " " + l.args);
    EXPECT_EQ(o.status, l.status);
    EXPECT_EQ(nvtest::Lines(o.err), 1) << o.err;
    EXPECT_NE(o.err.find(l.says), std::string::npos) << o.err;
  }
  const nvtest::Outcome none = nvtest::Run("env -u DISPLAY -u WAYLAND_DISPLAY " +
                                           nvtest::LauncherProgram() + " --idle 5");
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(nvtest::Lines(none.err), 1) << none.err;
  EXPECT_NE(none.err.find("MIT-SCREEN-SAVER"), std::string::npos) << none.err;
  // Nothing held: the lock is free again for the next watcher.
  nvtest::Proc watcher = StartWatcher("600");
  EXPECT_TRUE(WaitWatching(watcher)) << nvtest::ReadFile(Log());
}

// As GNU tools take them, and leading zeros however many.
TEST(IdleX11, EqualsFormAndLeadingZerosReadTheSame) {
  const struct {
    std::vector<std::string> args;
    const char* says;
  } lines[] = {{{"--idle=600"}, "watching for 600 s"},
               {{"--idle=0000000000600"}, "watching for 600 s"},
               {{"--idle", "0002"}, "watching for 2 s"}};
  int n = 0;
  for (const auto& l : lines) {
    SCOPED_TRACE(l.args[0]);
    const std::string log = nvtest::TmpDir() + "/watcher" + std::to_string(++n) + ".log";
    std::vector<std::string> argv{nvtest::LauncherProgram()};
    argv.insert(argv.end(), l.args.begin(), l.args.end());
    nvtest::Proc watcher = nvtest::Spawn(argv, {}, log);
    ASSERT_TRUE(WaitForText(log, "watching", kLongMs)) << nvtest::ReadFile(log);
    EXPECT_NE(nvtest::ReadFile(log).find(l.says), std::string::npos) << nvtest::ReadFile(log);
    watcher.Kill(SIGTERM);
    EXPECT_EQ(watcher.Wait(10000), 0);
  }
}

// xset s off for good: said once at the start, since no run can come.
TEST(IdleX11, TheServersSaverTurnedOffIsSaidAtStart) {
  ASSERT_EQ(nvtest::Sh("xset s off"), 0);
  nvtest::Proc watcher = StartWatcher("1");
  ASSERT_TRUE(WaitWatching(watcher)) << nvtest::ReadFile(Log());
  EXPECT_TRUE(WaitForText(Log(), "held back by", kLongMs)) << nvtest::ReadFile(Log());
  const std::string log = nvtest::ReadFile(Log());
  EXPECT_NE(log.find("(xset s off): no run starts"), std::string::npos) << log;
  EXPECT_EQ(nvtest::WaitForWindow(kRendererTitle, 1), 0u);
  ASSERT_EQ(nvtest::Sh("xset s default"), 0);
  EXPECT_NE(WaitForDrawnRun(kLongMs), 0u) << nvtest::ReadFile(Log());
}

// A flood of Inhibit calls: each caller gets kMaxPerCaller, the rest are
// refused, and SIGTERM in the middle of it still ends the watcher at once.
TEST(IdleX11, AFloodOfInhibitionsIsCappedAndSigtermEndsTheWatcherDuringIt) {
  nvtest::Proc watcher = StartWatcher("600");
  ASSERT_TRUE(WaitWatching(watcher)) << nvtest::ReadFile(Log());
  const std::string counts = nvtest::TmpDir() + "/flood";
  nvtest::Proc flood = nvtest::Spawn({"python3", BusClients(), "flood", "10", "100", counts}, {},
                                     nvtest::TmpDir() + "/flood.log");
  ASSERT_TRUE(nvtest::WaitForFile(counts, flood, 120000))
      << nvtest::ReadFile(nvtest::TmpDir() + "/flood.log");
  EXPECT_EQ(nvtest::ReadFile(counts), "granted 640 refused 360\n");
  std::printf("watcher holding 640 inhibitions: VmRSS %.1f MB\n",
              nvtest::StatusMb(watcher.pid(), "VmRSS"));
  // A second flood still coming when the signal lands.
  nvtest::Proc more = nvtest::Spawn({"python3", BusClients(), "flood", "8", "2000", counts + "2"},
                                    {}, nvtest::TmpDir() + "/flood2.log");
  nvtest::SleepMs(1500);
  const int64_t t0 = nvtest::MonotonicNs();
  watcher.Kill(SIGTERM);
  EXPECT_EQ(watcher.Wait(5000), 0);
  std::printf("SIGTERM during a flood to the watcher's end: %.1f ms\n",
              double(nvtest::MonotonicNs() - t0) / 1e6);
  more.Kill(SIGTERM);
  flood.Kill(SIGTERM);
}

// Where the desktop owns org.freedesktop.ScreenSaver, the watcher asks the
// desktop's own services (stand-ins speaking Plasma's policy agent and
// PowerManagement.Inhibit), and serves the name once the owner has gone.
TEST(IdleX11, WhereTheDesktopOwnsTheNameItsServicesAreAsked) {
  const std::string state = nvtest::TmpDir() + "/owners";
  nvtest::WriteFile(state, "policy");
  nvtest::Proc owners = nvtest::Spawn({"python3", BusClients(), "owners", state}, {},
                                      nvtest::TmpDir() + "/owners.log");
  ASSERT_TRUE(nvtest::WaitForFile(state + ".ready", owners, kLongMs))
      << nvtest::ReadFile(nvtest::TmpDir() + "/owners.log");
  nvtest::Proc watcher = StartWatcher("2");
  ASSERT_TRUE(WaitWatching(watcher)) << nvtest::ReadFile(Log());
  EXPECT_NE(nvtest::ReadFile(Log()).find("has another owner"), std::string::npos);
  EXPECT_TRUE(WaitForText(Log(), "held back by", kLongMs)) << nvtest::ReadFile(Log());
  EXPECT_NE(nvtest::ReadFile(Log()).find(
                "held back by org.kde.Solid.PowerManagement.PolicyAgent: standin_player, a film"),
            std::string::npos)
      << nvtest::ReadFile(Log());
  nvtest::WriteFile(state, "pm");
  // Rechecks meanwhile find the other one holding.
  nvtest::SleepMs(7000);
  EXPECT_EQ(nvtest::WaitForWindow(kRendererTitle, 1), 0u) << nvtest::ReadFile(Log());
  nvtest::WriteFile(state, "");
  EXPECT_NE(WaitForDrawnRun(kLongMs), 0u) << nvtest::ReadFile(Log());
  owners.Kill(SIGKILL);
  owners.Wait(5000);
  bool owned = false;
  for (int i = 0; i < 500 && !(owned = NameOwned("org.freedesktop.ScreenSaver")); ++i)
    nvtest::SleepMs(20);
  EXPECT_TRUE(owned) << "the name not taken up again";
  watcher.Kill(SIGTERM);
  EXPECT_EQ(watcher.Wait(10000), 0);
}

// The session bus gone with an inhibition held: the inhibition goes with
// it, the run comes, and a new bus at the same address gets the service.
TEST(IdleX11, TheBusGoneWithAnInhibitionHeldLetsTheRunCome) {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  ASSERT_NE(address, nullptr);
  std::string path = address;
  ASSERT_EQ(path.rfind("unix:path=", 0), 0u) << path;
  path = path.substr(10,
                     path.find(',') == std::string::npos ? std::string::npos : path.find(',') - 10);
  const std::string daemonPid = fs::path(path).parent_path().string() + "/dbus.pid";
  ASSERT_TRUE(nvtest::Exists(daemonPid));
  // Without the server's guid, as systemd's user bus is named: a new bus
  // at the same place has another.
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + path).c_str(), 1);
  nvtest::Proc watcher = StartWatcher("2");
  ASSERT_TRUE(WaitWatching(watcher)) << nvtest::ReadFile(Log());
  const std::string cookie = nvtest::TmpDir() + "/cookie";
  nvtest::Proc holder =
      nvtest::Spawn({"python3", nvtest::SourceDir() + "/tests/launcher/idle/inhibit_holder.py", cookie}, {},
                    nvtest::TmpDir() + "/holder.log");
  ASSERT_TRUE(nvtest::WaitForFile(cookie, holder, kLongMs));
  nvtest::Sh("xdotool mousemove 50 50");
  ASSERT_TRUE(nvtest::WaitForNoWindow(kRendererTitle, 10000));
  ASSERT_TRUE(WaitForText(Log(), "held back by", kLongMs)) << nvtest::ReadFile(Log());
  ASSERT_EQ(nvtest::Sh("kill -9 " + nvtest::ReadFile(daemonPid)), 0);
  EXPECT_NE(WaitForDrawnRun(kLongMs), 0u) << nvtest::ReadFile(Log());
  EXPECT_TRUE(watcher.Running());
  // A bus again at the same address: the watcher serves the name there.
  fs::remove(path);
  ASSERT_EQ(nvtest::Sh("dbus-daemon --session --fork --address=unix:path=" + path +
                       " --print-pid=1 >" + nvtest::TmpDir() + "/dbus2.pid"),
            0);
  bool owned = false;
  for (int i = 0; i < 100 && !(owned = NameOwned("org.freedesktop.ScreenSaver")); ++i)
    nvtest::SleepMs(100);
  EXPECT_TRUE(owned) << nvtest::Run(
                            "dbus-send --session --print-reply --dest=org.freedesktop.DBus "
                            "/org/freedesktop/DBus org.freedesktop.DBus.ListNames")
                            .out
                     << nvtest::Run("ls -la " + fs::path(path).parent_path().string()).out
                     << nvtest::ReadFile(Log());
  nvtest::Sh("kill $(cat " + nvtest::TmpDir() + "/dbus2.pid)");
  holder.Kill(SIGKILL);
  watcher.Kill(SIGTERM);
  EXPECT_EQ(watcher.Wait(10000), 0);
}

// logind's idle inhibitors (systemd-inhibit --what=idle), from a stand-in
// on a system bus of the test's own: a block on idle holds runs back.
TEST(IdleX11, LogindsIdleBlockHoldsTheRunBack) {
  const std::string sock = nvtest::TmpDir() + "/system_bus";
  const std::string pidFile = nvtest::TmpDir() + "/system_bus.pid";
  ASSERT_EQ(nvtest::Sh("dbus-daemon --session --fork --address=unix:path=" + sock +
                       " --print-pid=1 >" + pidFile),
            0);
  const std::string address = "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + sock;
  const std::string state = nvtest::TmpDir() + "/logind";
  nvtest::WriteFile(state, "idle");
  nvtest::Proc logind = nvtest::Spawn({"python3", BusClients(), "logind", state}, {address},
                                      nvtest::TmpDir() + "/logind.log");
  ASSERT_TRUE(nvtest::WaitForFile(state + ".ready", logind, kLongMs))
      << nvtest::ReadFile(nvtest::TmpDir() + "/logind.log");
  nvtest::Sh("xdotool mousemove 5 5");
  nvtest::Proc watcher = nvtest::Spawn({nvtest::LauncherProgram(), "--idle", "2"}, {address}, Log());
  ASSERT_TRUE(WaitWatching(watcher)) << nvtest::ReadFile(Log());
  EXPECT_TRUE(WaitForText(Log(), "held back by logind: standin_player, a film", kLongMs))
      << nvtest::ReadFile(Log());
  EXPECT_EQ(nvtest::WaitForWindow(kRendererTitle, 1), 0u);
  nvtest::WriteFile(state, "");
  EXPECT_NE(WaitForDrawnRun(kLongMs), 0u) << nvtest::ReadFile(Log());
  watcher.Kill(SIGTERM);
  EXPECT_EQ(watcher.Wait(10000), 0);
  logind.Kill(SIGTERM);
  nvtest::Sh("kill $(cat " + pidFile + ")");
}

// One watcher per session: a second X server of the same user gets its own.
TEST(IdleX11, EachXServerOfOneUserGetsItsOwnWatcher) {
  const std::string displayFile = nvtest::TmpDir() + "/display2";
  nvtest::Proc xvfb = nvtest::Spawn({"sh", "-c",
                                     "exec Xvfb -displayfd 3 -nolisten tcp 3>" + displayFile},
                                    {}, nvtest::TmpDir() + "/xvfb2.log");
  ASSERT_TRUE(nvtest::WaitForFile(displayFile, xvfb, kLongMs));
  for (int i = 0; i < 250 && nvtest::ReadFile(displayFile).find('\n') == std::string::npos; ++i)
    nvtest::SleepMs(20);
  std::string number = nvtest::ReadFile(displayFile);
  number = number.substr(0, number.find('\n'));
  ASSERT_FALSE(number.empty());
  nvtest::Proc first = StartWatcher("600");
  ASSERT_TRUE(WaitWatching(first)) << nvtest::ReadFile(Log());
  const std::string log2 = nvtest::TmpDir() + "/watcher2.log";
  nvtest::Proc second = nvtest::Spawn({nvtest::LauncherProgram(), "--idle", "600"},
                                      {"DISPLAY=:" + number}, log2);
  EXPECT_TRUE(WaitForText(log2, "watching", kLongMs)) << nvtest::ReadFile(log2);
  EXPECT_TRUE(second.Running());
  // The same session's second still says so, through either spelling.
  const nvtest::Outcome again = nvtest::Run("DISPLAY=:" + number + ".0 " +
                                            nvtest::LauncherProgram() + " --idle 5");
  EXPECT_EQ(again.status, 0);
  EXPECT_NE(again.err.find("already runs for this session"), std::string::npos) << again.err;
  second.Kill(SIGTERM);
  EXPECT_EQ(second.Wait(10000), 0);
  xvfb.Kill(SIGTERM);
}

}  // namespace
