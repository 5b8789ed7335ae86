// Hosted runs of the real launcher with the stand-in renderer under a
// private X server: the window handed over, the files of a run, the pointer
// left alone, the end with the renderer's process; and nothing left behind
// when the launcher is asked to end or is killed.
#include <gtest/gtest.h>
// Xlib after gtest: its macros (None, Bool) break gtest's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/contract.h"
#include "platform/handover.h"
#include "platform/x11/window_find.h"
#include "tests/support/launcher_support.h"
#include "tests/support/nvtest.h"

namespace {

using namespace launchertest;
using Clock = std::chrono::steady_clock;

std::string Hex(unsigned long id) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%lx", id);
  return buf;
}

std::string SizeLines() {
  Display* dpy = XOpenDisplay(nullptr);
  const std::string lines = "Width= " + std::to_string(DisplayWidth(dpy, 0)) +
                            "\r\nHeight= " + std::to_string(DisplayHeight(dpy, 0)) + "\r\n";
  XCloseDisplay(dpy);
  return lines;
}

// A whole 256 x 256 24-bit BMP as the launcher writes it.
void ExpectPicture(const char* name) {
  const std::string bmp = nvtest::ReadFile(nv::HandoverPath(name));
  EXPECT_EQ(bmp.substr(0, 2), "BM") << name;
  EXPECT_EQ(bmp.size(), 54u + 256 * 256 * 3) << name;
}

class Hosted : public ::testing::Test {
 protected:
  void SetUp() override { BecomeSubreaper(); }
};

// --- The window handed over ---------------------------------------------------

struct HostCase {
  const char* name;
  std::vector<std::string> args;   // "HOST" stands for the host window's id, "HOSTDEC" in decimal
  const char* xscreensaverWindow;  // the same stand-ins; null: unset
  bool toRoot;                     // the renderer gets the root window, not the host's
};

void PrintTo(const HostCase& c, std::ostream* os) { *os << c.name; }

class HostedWindow : public ::testing::TestWithParam<HostCase> {
 protected:
  void SetUp() override { BecomeSubreaper(); }
};

std::string Fill(const std::string& s, unsigned long host) {
  if (s == "HOST") return Hex(host);
  if (s == "HOSTDEC") return std::to_string(host);
  return s;
}

TEST_P(HostedWindow, RendererGetsTheWindowAndTheRunEndsWithIt) {
  const HostCase& c = GetParam();
  HostWindow host(320, 240);
  HostWindow decoy(100, 100);  // what XSCREENSAVER_WINDOW names when the id must win
  ASSERT_NE(host.id(), 0u);
  const std::string launcher = AppWithFakeRenderer();
  std::vector<std::string> argv = {launcher};
  for (const std::string& a : c.args) argv.push_back(Fill(a, host.id()));
  std::vector<std::string> env = ProbedEnv();
  // Both pictures are written, whole, before the renderer starts.
  env.push_back("NV_FAKE_SEEN=" + nv::HandoverFolder() + "/" + nv::kFrontTextureName + ":" +
                nv::HandoverFolder() + "/" + nv::kBackTextureName);
  if (c.xscreensaverWindow) {
    const std::string v = c.xscreensaverWindow;
    env.push_back("XSCREENSAVER_WINDOW=" + (v == "DECOY" ? Hex(decoy.id()) : Fill(v, host.id())));
  }
  nvtest::Proc proc = nvtest::Spawn(argv, env, nvtest::TmpDir() + "/launcher.log");
  ASSERT_TRUE(WaitForReport("pid", 20000)) << "renderer never started";
  EXPECT_EQ(ReportValues("argc"), std::vector<std::string>{"3"});
  const std::string whole = std::to_string(54 + 256 * 256 * 3);
  EXPECT_EQ(ReportValues("seen"), (std::vector<std::string>{whole, whole}));
  EXPECT_EQ(HandedWindow(), c.toRoot ? TheRootWindow() : host.id())
      << nvtest::ReadFile(ReportPath());
  // Its stdout is the launcher's pipe, closed when its run is over.
  ASSERT_EQ(ReportValues("stdout").size(), 1u);
  EXPECT_EQ(ReportValues("stdout")[0].rfind("pipe:", 0), 0u);
  EXPECT_EQ(ReportValues("stderr"), std::vector<std::string>{nvtest::TmpDir() + "/launcher.log"});

  // The run's files, as in a run of its own.
  EXPECT_EQ(nvtest::ReadFile(nv::HandoverPath(nv::kSettingsFileName)),
            "[Section]\r\n" + SizeLines());
  ExpectPicture(nv::kFrontTextureName);
  ExpectPicture(nv::kBackTextureName);

  // No window of the renderer's to find, and yet the run goes on.
  nvtest::SleepMs(1500);
  EXPECT_TRUE(proc.Running());
  EXPECT_EQ(nvtest::WaitForWindow(nv::kRendererWindowTitle, 0), 0u);

  // The renderer's process going is the end of the run.
  kill(FakePid(), SIGTERM);
  EXPECT_EQ(proc.Wait(5000), 0);
  EXPECT_TRUE(ReportValues("pointer").empty()) << "the host owns the pointer";
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, HostedWindow,
    ::testing::Values(HostCase{"window_id_hex", {"--window-id", "HOST"}, nullptr, false},
                      HostCase{"window_id_decimal", {"-window-id", "HOSTDEC"}, nullptr, false},
                      HostCase{"root_host_window", {"--root"}, "HOST", false},
                      HostCase{"root_host_decimal", {"-root", "-fps"}, "HOSTDEC", false},
                      HostCase{"root_without_host", {"--root"}, nullptr, true},
                      HostCase{"window_id_wins", {"--root", "--window-id", "HOST"}, "DECOY", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Hosted, RunOfItsOwnStillHidesAndShowsThePointer) {
  // The probe itself, seen working where the pointer is touched.
  nvtest::Proc proc = nvtest::Spawn({AppWithFakeRenderer(), "/s"}, ProbedEnv());
  ASSERT_TRUE(WaitForReport("pid", 20000));
  EXPECT_EQ(ReportValues("pointer"), std::vector<std::string>{"hide"});
  kill(FakePid(), SIGTERM);
  EXPECT_EQ(proc.Wait(5000), 0);
  EXPECT_EQ(ReportValues("pointer"), (std::vector<std::string>{"hide", "show"}));
}

// --- Its own window -----------------------------------------------------------------

void Close(unsigned long w) {
  Display* dpy = XOpenDisplay(nullptr);
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = long(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy, w, False, NoEventMask, &ev);
  XSync(dpy, False);
  XCloseDisplay(dpy);
}

TEST_F(Hosted, OwnWindowIsHandedOverAndClosingItEndsTheRun) {
  nvtest::Proc proc = nvtest::Spawn({AppWithFakeRenderer(), "-window"}, ProbedEnv());
  ASSERT_TRUE(WaitForReport("pid", 20000));
  const unsigned long w = HandedWindow();
  ASSERT_NE(w, 0u);
  {
    Display* dpy = XOpenDisplay(nullptr);
    EXPECT_EQ(nv::x11::WindowTitle(dpy, w), "Nivorelle");
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(dpy, w, &a));
    EXPECT_EQ(a.map_state, IsViewable);
    EXPECT_EQ(a.width, 1024);
    EXPECT_EQ(a.height, 768);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    XQueryTree(dpy, w, &root, &parent, &children, &n);
    if (children) XFree(children);
    EXPECT_EQ(parent, root) << "a top-level window";
    XCloseDisplay(dpy);
  }
  nvtest::SleepMs(700);
  EXPECT_TRUE(proc.Running());
  const pid_t renderer = FakePid();
  Close(w);
  EXPECT_EQ(proc.Wait(10000), 0);
  EXPECT_EQ(ReportValues("end"), std::vector<std::string>{"SIGTERM"});
  EXPECT_TRUE(WaitGone(renderer, 5000));
  EXPECT_TRUE(ReportValues("pointer").empty());
}

// --- Nothing left behind ------------------------------------------------------------

struct EndCase {
  const char* name;
  std::vector<std::string> args;
  int signal;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> WithHost(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  for (const std::string& a : args) out.push_back(a == "ROOT" ? Hex(TheRootWindow()) : a);
  return out;
}

// A run of the case's command line with the stand-in renderer, up to where
// a signal can end it: the renderer runs and the launcher catches the end
// signals.
class EndSignal : public ::testing::TestWithParam<EndCase> {
 protected:
  void SetUp() override { BecomeSubreaper(); }

  void StartRun(const std::vector<std::string>& env) {
    std::vector<std::string> argv = {AppWithFakeRenderer()};
    for (const std::string& a : WithHost(GetParam().args)) argv.push_back(a);
    proc_ = nvtest::Spawn(argv, env);
    ASSERT_TRUE(WaitForReport("pid", 20000)) << "renderer never started";
    renderer_ = FakePid();
    ASSERT_TRUE(WaitForCaughtSignals(proc_.pid(), {SIGTERM, SIGINT, SIGHUP}, 10000))
        << "the launcher never caught its end signals";
  }

  nvtest::Proc proc_;
  pid_t renderer_ = 0;
};

TEST_P(EndSignal, RendererEndedFirstThenTheEndSteps) {
  const EndCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartRun(ProbedEnv()));
  proc_.Kill(c.signal);
  // The end steps finish with a normal exit, not death by the signal.
  EXPECT_EQ(proc_.Wait(10000), 0);
  EXPECT_TRUE(WaitGone(renderer_, 1000)) << "renderer left behind";
  EXPECT_EQ(ReportValues("end"), std::vector<std::string>{"SIGTERM"});
  // The order in the shared report: renderer gone, then the pointer back.
  const std::string report = nvtest::ReadFile(ReportPath());
  if (c.args[0] == "/s") {
    const size_t end = report.find("end=SIGTERM"), show = report.find("pointer=show");
    ASSERT_NE(show, std::string::npos) << report;
    EXPECT_LT(end, show) << report;
  } else {
    EXPECT_EQ(report.find("pointer="), std::string::npos) << report;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, EndSignal,
    ::testing::Values(EndCase{"own_run_SIGTERM", {"/s"}, SIGTERM},
                      EndCase{"own_run_SIGINT", {"/s"}, SIGINT},
                      EndCase{"own_run_SIGHUP", {"/s"}, SIGHUP},
                      EndCase{"hosted_SIGTERM", {"--window-id", "ROOT"}, SIGTERM},
                      EndCase{"hosted_SIGINT", {"--window-id", "ROOT"}, SIGINT},
                      EndCase{"hosted_SIGHUP", {"--window-id", "ROOT"}, SIGHUP}),
    [](const auto& info) { return std::string(info.param.name); });

// True once this process (the orphans' reaper) has no child left.
bool NoChildLeft(int timeoutMs) {
  for (int waited = 0; waited <= timeoutMs; waited += 10) {
    int status = 0;
    if (waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD) return true;
    nvtest::SleepMs(10);
  }
  return false;
}

// An end signal as early as the launcher can catch it: in a run of its own
// that is within the pause before the renderer, which then never starts.
// Either way the run ends at once with its end steps and leaves nothing.
TEST_P(EndSignal, AsSoonAsCaughtEndsTheRunWithItsEndSteps) {
  const EndCase& c = GetParam();
  std::vector<std::string> argv = {AppWithFakeRenderer()};
  for (const std::string& a : WithHost(c.args)) argv.push_back(a);
  proc_ = nvtest::Spawn(argv, ProbedEnv());
  ASSERT_TRUE(WaitForCaughtSignals(proc_.pid(), {SIGTERM, SIGINT, SIGHUP}, 20000))
      << "the launcher never caught its end signals";
  proc_.Kill(c.signal);
  EXPECT_EQ(proc_.Wait(10000), 0);
  const std::string report = nvtest::ReadFile(ReportPath());
  if (c.args[0] == "/s") {
    EXPECT_TRUE(ReportValues("exec").empty()) << "renderer started in the pause: " << report;
    // Ended before it hid the pointer, or shown again by the end steps.
    const std::vector<std::string> pointer = ReportValues("pointer");
    if (!pointer.empty()) {
      EXPECT_EQ(pointer, (std::vector<std::string>{"hide", "show"})) << report;
    }
  } else {
    // Hosted, the renderer may have started: then it was ended first.
    if (const pid_t renderer = FakePid()) {
      EXPECT_TRUE(WaitGone(renderer, 1000)) << "renderer left behind";
      EXPECT_EQ(ReportValues("end"), std::vector<std::string>{"SIGTERM"}) << report;
    }
    EXPECT_EQ(report.find("pointer="), std::string::npos) << report;
  }
  // Nothing of the run's goes on below us.
  EXPECT_TRUE(NoChildLeft(1000)) << "a process of the run left behind";
}

class StubbornRenderer : public EndSignal {};

TEST_P(StubbornRenderer, KilledTwoSecondsAfterItsSigterm) {
  ASSERT_NO_FATAL_FAILURE(StartRun(FakeEnv("stubborn")));
  const auto began = Clock::now();
  proc_.Kill(GetParam().signal);
  EXPECT_EQ(proc_.Wait(15000), 0);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began).count();
  EXPECT_TRUE(WaitGone(renderer_, 1000)) << "renderer left behind";
  EXPECT_EQ(ReportValues("ignored"), std::vector<std::string>{"SIGTERM"});
  EXPECT_TRUE(ReportValues("end").empty());
  // It was given its two seconds before the SIGKILL.
  EXPECT_GE(ms, 1900);
}

INSTANTIATE_TEST_SUITE_P(Signals, StubbornRenderer,
                         ::testing::Values(EndCase{"own_run", {"/s"}, SIGTERM},
                                           EndCase{"hosted", {"--root"}, SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

class KilledLauncher : public EndSignal {};

TEST_P(KilledLauncher, RendererGetsSigtermAndGoes) {
  ASSERT_NO_FATAL_FAILURE(StartRun(FakeEnv()));
  EXPECT_EQ(ReportValues("ppid"), std::vector<std::string>{std::to_string(proc_.pid())})
      << "a child of the launcher itself";
  proc_.Kill(SIGKILL);
  EXPECT_TRUE(WaitGone(renderer_, 5000)) << "renderer left behind";
  EXPECT_EQ(ReportValues("end"), std::vector<std::string>{"SIGTERM"});
}

INSTANTIATE_TEST_SUITE_P(Signals, KilledLauncher,
                         ::testing::Values(EndCase{"own_run", {"/s"}, SIGKILL},
                                           EndCase{"hosted", {"--root"}, SIGKILL}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The renderer's complaints reach the host's log ---------------------------------

TEST_F(Hosted, RendererErrorOutputReachesOursAndTheRunEnds) {
  for (const char* mode : {"/s", "--root"}) {
    const std::string log = nvtest::TmpDir() + "/launcher-" + std::string(mode + 1) + ".log";
    nvtest::Proc proc = nvtest::Spawn({AppWithFakeRenderer(), mode}, FakeEnv("complain"), log);
    EXPECT_EQ(proc.Wait(8000), 0) << mode;
    const std::string text = nvtest::ReadFile(log);
    EXPECT_NE(text.find("fake renderer: no usable GLX visual\n"), std::string::npos)
        << mode << ": " << text;
  }
}

TEST_F(Hosted, MissingRendererIsSaidInTheLogToo) {
  // The box may lie under the host's window; the host's log shows why.
  const std::string launcher = AppWithFakeRenderer();
  unlink((launcher.substr(0, launcher.rfind('/')) + "/Nivorelle.dll").c_str());
  const std::string log = nvtest::TmpDir() + "/launcher.log";
  nvtest::Proc proc = nvtest::Spawn({launcher, "--root"}, {}, log);
  bool said = false;
  for (int i = 0; i < 400 && !said; ++i) {
    nvtest::SleepMs(25);
    said = nvtest::ReadFile(log).find("Nivorelle.scr: no renderer at " + nvtest::TmpDir() +
                                      "/app/Nivorelle.dll\n") != std::string::npos;
  }
  EXPECT_TRUE(said) << nvtest::ReadFile(log);
  EXPECT_TRUE(proc.Running()) << "the box waits";
  proc.Kill(SIGTERM);
  EXPECT_NE(proc.Wait(10000), -1);
}

TEST_F(Hosted, RealRendererErrorOutputReachesOurs) {
  // Today's renderer without textures still runs; what it prints on stderr
  // (when it prints) is ours. Its stderr must be our log file, not /dev/null.
  const std::string bin = nvtest::BinDir();
  const std::string log = nvtest::TmpDir() + "/launcher.log";
  nvtest::Proc proc = nvtest::Spawn({bin + "/Nivorelle.scr", "--root"}, {}, log);
  pid_t renderer = 0;
  for (int i = 0; i < 400 && !renderer; ++i) {
    nvtest::SleepMs(25);
    const std::string children = nvtest::ReadFile("/proc/" + std::to_string(proc.pid()) + "/task/" +
                                                  std::to_string(proc.pid()) + "/children");
    renderer = pid_t(std::atoi(children.c_str()));
  }
  ASSERT_GT(renderer, 0);
  char link[512] = {0};
  ASSERT_GT(readlink(("/proc/" + std::to_string(renderer) + "/fd/2").c_str(), link, sizeof link - 1),
            0);
  EXPECT_EQ(std::string(link), log);
  proc.Kill(SIGTERM);
  EXPECT_EQ(proc.Wait(10000), 0);
  EXPECT_TRUE(WaitGone(renderer, 3000));
}

}  // namespace
