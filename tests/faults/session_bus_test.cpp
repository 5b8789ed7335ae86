// The real launcher in every mode, started with no session bus named (a
// plain X session, xautolock, a starter that cleans the environment): it
// starts no bus, neither in a run nor in the dialog, and none outlives it.
// A bus that exists (named, the user's bus in the runtime folder, or one
// an earlier program published on the display) is the dialog's to use.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/contract.h"
#include "platform/handover.h"
#include "tests/faults/bus_traces.h"
#include "tests/support/music_support.h"
#include "tests/support/nvtest.h"
// Xlib after gtest: its macros (None, Bool) break gtest's headers.
#include <X11/Xlib.h>

namespace fs = std::filesystem;

namespace {

// The session bus the launcher is started with.
enum class Bus {
  Unset,      // DBUS_SESSION_BUS_ADDRESS not set
  Empty,      // set, but empty: libdbus autolaunches for that too
  Named,      // the address of a bus of the test's
  UserBus,    // unset, and a bus listens on $XDG_RUNTIME_DIR/bus
  Published,  // unset, and an earlier autolaunch published a bus on the display
};

// How the mode ends.
enum class Ending {
  Key,       // a key for the renderer's window
  Term,      // SIGTERM to the launcher, as hosts end a saver
  HostGone,  // the preview's host window goes
  CloseBox,  // the dialog's close box
};

struct BusCase {
  const char* name;
  std::vector<std::string> args;  // "HOST" stands for the preview host's id
  Bus bus;
  Ending ending;
  bool music = false;  // a WAV loops: the sound library reaches for a bus too
};

void PrintTo(const BusCase& c, std::ostream* os) { *os << c.name; }

// Whether a process of the renderer's program has pid for its parent.
bool RendererOf(pid_t pid) {
  const std::string exe = fs::canonical(nvtest::RendererProgram());
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ec;
    if (fs::read_symlink(e.path() / "exe", ec) != exe) continue;
    const std::string stat = nvtest::ReadFile(e.path() / "stat");
    const size_t close = stat.rfind(')');
    if (close != std::string::npos && std::atol(stat.c_str() + close + 4) == pid) return true;
  }
  return false;
}

bool SendCloseBox(unsigned long window) {
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return false;
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = window;
  ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = long(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  const Status sent = XSendEvent(dpy, window, False, NoEventMask, &ev);
  XSync(dpy, False);
  XCloseDisplay(dpy);
  return sent != 0;
}

// The music under way: the sound server has our stream.
void WaitForMusic() {
  for (int t = 0; t < 20000 && musictest::SinkInputs() == 0; t += 50) nvtest::SleepMs(50);
  ASSERT_GT(musictest::SinkInputs(), 0) << "no music";
}

class SessionBus : public ::testing::TestWithParam<BusCase> {};

}  // namespace

TEST_P(SessionBus, NoneStartedAndAnExistingOneUsed) {
  const BusCase& c = GetParam();
  ASSERT_TRUE(nv::CreateHandoverFolder());
  if (c.music) {
    musictest::SetSetting("BGM区分", " 2");
    musictest::SetSetting("BGMﾌｧｲﾙ", musictest::MakeWav("loop.wav", {{440, 0.5}}));
  }

  // The bus of the case, made before the traces are taken.
  std::string existing;
  std::vector<std::string> env;
  switch (c.bus) {
    case Bus::Unset: env.push_back("DBUS_SESSION_BUS_ADDRESS"); break;
    case Bus::Empty: env.push_back("DBUS_SESSION_BUS_ADDRESS="); break;
    case Bus::Named:
      existing = bustest::StartBus(nvtest::TmpDir() + "/named-bus");
      env.push_back("DBUS_SESSION_BUS_ADDRESS=" + existing);
      break;
    case Bus::UserBus: {
      const std::string runtime = nvtest::TmpDir() + "/runtime";
      fs::create_directories(runtime);
      fs::permissions(runtime, fs::perms::owner_all);
      existing = bustest::StartBus(runtime + "/bus");
      env.push_back("DBUS_SESSION_BUS_ADDRESS");
      env.push_back("XDG_RUNTIME_DIR=" + runtime);
      break;
    }
    case Bus::Published:
      existing = bustest::AutolaunchBus();
      env.push_back("DBUS_SESSION_BUS_ADDRESS");
      break;
  }
  if (c.bus != Bus::Unset && c.bus != Bus::Empty) {
    ASSERT_FALSE(existing.empty()) << "no bus to offer";
  }
  const std::string home = std::getenv("HOME");
  const bustest::BusTraces before = bustest::Traces(home);
  if (c.bus == Bus::Published) {
    ASSERT_NE(before.publisher, 0u) << "not published as " << bustest::SelectionName();
  }

  nvtest::Proc host;
  unsigned long hostWindow = 0;
  std::vector<uint8_t> hostPicture;
  std::vector<std::string> argv = {nvtest::LauncherProgram()};
  for (const std::string& a : c.args) {
    if (a == "HOST") {
      host = nvtest::Spawn({"xmessage", "-title", "nvhost", "host"});
      hostWindow = nvtest::WaitForWindow("nvhost", 10000);
      ASSERT_NE(hostWindow, 0u);
      ASSERT_TRUE(nvtest::WaitViewable(hostWindow, 10000));
      hostPicture = nvtest::Grab(hostWindow).rgb;
      argv.push_back(std::to_string(hostWindow));
    } else {
      argv.push_back(a);
    }
  }
  const std::string log = nvtest::TmpDir() + "/launcher.log";
  nvtest::Proc launcher = nvtest::Spawn(argv, env, log);
  const pid_t pid = launcher.pid();

  switch (c.ending) {
    case Ending::Key: {
      const unsigned long w = nvtest::WaitForWindow(nv::kRendererWindowTitle, 20000);
      ASSERT_NE(w, 0u) << "the renderer did not come up";
      if (c.music) WaitForMusic();
      nvtest::Sh("xdotool key --window " + std::to_string(w) + " x >/dev/null 2>&1; xdotool keyup x");
      break;
    }
    case Ending::Term: {
      bool up = false;
      for (int t = 0; t < 20000 && !(up = RendererOf(pid)); t += 50) nvtest::SleepMs(50);
      ASSERT_TRUE(up) << "the renderer did not start";
      if (c.music) WaitForMusic();
      launcher.Kill(SIGTERM);
      break;
    }
    case Ending::HostGone: {
      // The preview's picture in the host: the launcher's event loop runs.
      bool drawn = false;
      for (int t = 0; t < 20000 && !(drawn = nvtest::Grab(hostWindow).rgb != hostPicture); t += 50)
        nvtest::SleepMs(50);
      ASSERT_TRUE(drawn) << "no preview in the host";
      host.Kill();
      break;
    }
    case Ending::CloseBox: {
      const unsigned long w = nvtest::WaitForWindow(nv::kDialogWindowTitle, 20000);
      ASSERT_NE(w, 0u) << "the dialog did not open";
      if (!existing.empty()) {
        bool used = false;
        for (int t = 0; t < 10000 && !(used = bustest::ConnectedTo(existing, pid)); t += 100)
          nvtest::SleepMs(100);
        EXPECT_TRUE(used) << "the dialog did not use the bus at " << existing;
      }
      // Shown once its opening zoom has played: it has been on screen.
      EXPECT_TRUE(nvtest::WaitViewable(w, 20000));
      ASSERT_TRUE(SendCloseBox(w));
      break;
    }
  }
  EXPECT_EQ(launcher.Wait(10000), 0) << nvtest::ReadFile(log);
  for (int t = 0; t < 5000 && RendererOf(pid); t += 50) nvtest::SleepMs(50);

  // Whatever was started has started by the launcher's end.
  EXPECT_EQ(bustest::Traces(home), before) << "a session bus was started";
  EXPECT_EQ(nvtest::ReadFile(log), "") << "the launcher said something";
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SessionBus,
    ::testing::Values(BusCase{"RunHidingThePointer", {"/s"}, Bus::Unset, Ending::Key},
                      BusCase{"RunFromAnEmptyCommandLine", {}, Bus::Unset, Ending::Key},
                      BusCase{"RunWithAnEmptyAddress", {"/s"}, Bus::Empty, Ending::Key},
                      BusCase{"RunWithMusic", {"/s"}, Bus::Unset, Ending::Key, true},
                      BusCase{"RunWithABusPublished", {"/s"}, Bus::Published, Ending::Key},
                      BusCase{"HostedInTheRoot", {"--root"}, Bus::Unset, Ending::Term},
                      BusCase{"HostedInAWindowOfItsOwn", {"-window"}, Bus::Unset, Ending::Term, true},
                      BusCase{"Preview", {"/p", "HOST"}, Bus::Unset, Ending::HostGone},
                      BusCase{"Dialog", {"/c"}, Bus::Unset, Ending::CloseBox},
                      BusCase{"DialogWithAnEmptyAddress", {"/c"}, Bus::Empty, Ending::CloseBox},
                      BusCase{"DialogWithABusNamed", {"/c"}, Bus::Named, Ending::CloseBox},
                      BusCase{"DialogWithTheUsersBus", {"/c"}, Bus::UserBus, Ending::CloseBox},
                      BusCase{"DialogWithABusPublished", {"/c"}, Bus::Published, Ending::CloseBox}),
    [](const auto& info) { return std::string(info.param.name); });
