// The renderer's front door: --help, and the clear failures when there is
// no display, a display that cannot be opened, one without GLX, or too
// little memory to start GL. None of them may create or write anything.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <sys/stat.h>

#include <csignal>

#include <string>
#include <vector>

#include "platform/handover.h"
#include "tests/support/renderer_support.h"

namespace {

using nvtest::Lines;
using nvtest::Outcome;

// The renderer run through the shell with env as a prefix (e.g. "env -u DISPLAY").
Outcome RunRenderer(const std::string& env, const std::string& args) {
  return nvtest::Run(env + " '" + nvtest::RendererPath() + "' " + args);
}

TEST(RendererCli, HelpPrintsUsageAndTouchesNothing) {
  for (const char* flag : {"--help", "-h"}) {
    SCOPED_TRACE(flag);
    const Outcome o = RunRenderer("env -u DISPLAY", flag);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    for (const char* word : {"Usage", "--window-id", "Nivorelle.ini", "Tavorine1.alo", "Num",
                             "AllMonitors", "KeepAspect", "MaxFps", "nivorelle(6)", "--count N",
                             "--max-fps N", "--primary-only", "--keep-aspect"}) {
      EXPECT_NE(o.out.find(word), std::string::npos) << word;
    }
  }
  EXPECT_FALSE(nvtest::Exists(nv::HandoverFolder()));
}

// Before any display is opened: an unusable override is one line and
// status 1, and nothing is made.
TEST(RendererCli, UnusableOverrideIsOneLineAndStatusOne) {
  for (const char* args : {"--window-id 0x400001 --count 50", "--max-fps fast", "--count"}) {
    SCOPED_TRACE(args);
    const Outcome o = RunRenderer("env -u DISPLAY", args);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(Lines(o.err), 1) << o.err;
    EXPECT_EQ(o.err.rfind("Nivorelle.dll: -", 0), 0u) << o.err;
    EXPECT_EQ(o.out, "");
  }
  EXPECT_FALSE(nvtest::Exists(nv::HandoverFolder()));
}

TEST(RendererCli, NoDisplayOrOneThatCannotBeOpenedIsOneLineAndStatusOne) {
  const nvtest::UnusedDisplay none, other;
  ASSERT_FALSE(none.name().empty());
  ASSERT_FALSE(other.name().empty());
  const std::string cannot = "Nivorelle.dll: cannot open display \"";
  struct {
    std::string env;
    std::string args;
    std::string says;
  } cases[] = {
      {"env -u DISPLAY", "", "Nivorelle.dll: no DISPLAY set\n"},
      {"env DISPLAY=", "", "Nivorelle.dll: no DISPLAY set\n"},
      {"env DISPLAY=" + none.name(), "", cannot + none.name() + "\"\n"},
      {"env DISPLAY=" + none.name(), "--window-id 0x400001", cannot + none.name() + "\"\n"},
      // GLUT's own option names the display that counts.
      {"env -u DISPLAY", "-display " + other.name(), cannot + other.name() + "\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.env + " " + c.args);
    const Outcome o = RunRenderer(c.env, c.args);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, c.says);
    EXPECT_EQ(o.out, "");
  }
  EXPECT_FALSE(nvtest::Exists(nv::HandoverFolder()));
}

TEST(RendererCli, NoGlxIsSaidAndStatusOne) {
  nvtest::PrivateXvfb server({"-extension", "GLX"});
  ASSERT_TRUE(server.ok());
  for (const char* args : {"", "--window-id 1"}) {
    SCOPED_TRACE(args);
    const Outcome o = RunRenderer("env DISPLAY=" + server.display(), args);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(Lines(o.err), 1) << o.err;
    EXPECT_NE(o.err.find("has no GLX"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(server.display()), std::string::npos) << o.err;
  }
  EXPECT_FALSE(nvtest::Exists(nv::HandoverFolder()));
}

// Under an address-space limit the GL driver cannot live with (below 320
// MiB it failed or crashed in every start here): said in one line before
// any GL set-up, status 1, and not Xlib's report of an X error or a crash.
TEST(RendererCli, GlStartShortOfMemoryIsOneLineAndStatusOne) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address space limit and ASan's shadow memory do not mix";
#endif
  nvtest::PrivateXvfb server({});
  ASSERT_TRUE(server.ok());
  Display* dpy = XOpenDisplay(server.display().c_str());
  ASSERT_NE(dpy, nullptr);
  const std::string root = std::to_string(DefaultRootWindow(dpy));
  XCloseDisplay(dpy);
  for (const std::string& args : std::vector<std::string>{"", "--window-id " + root}) {
    for (const char* limit : {"134217728", "318767104"}) {  // 128 and 304 MiB
      SCOPED_TRACE(args + " under " + limit);
      const Outcome o = RunRenderer("env DISPLAY=" + server.display() + " prlimit --as=" + limit,
                                    args);
      EXPECT_EQ(o.status, 1);
      std::vector<std::string> ours;
      for (size_t at = 0; (at = o.err.find("Nivorelle.dll: ", at)) != std::string::npos; ++at) {
        if (at == 0 || o.err[at - 1] == '\n') {
          ours.push_back(o.err.substr(at, o.err.find('\n', at) - at));
        }
      }
      ASSERT_EQ(ours.size(), 1u) << o.err;
      EXPECT_NE(ours[0].find("not enough memory"), std::string::npos) << ours[0];
      EXPECT_NE(ours[0].find("needs at least 320 MiB"), std::string::npos) << ours[0];
      EXPECT_EQ(o.err.find("X Error"), std::string::npos) << o.err;
    }
  }
  EXPECT_FALSE(nvtest::Exists(nv::HandoverFolder()));
}

}  // namespace

namespace {

// Started alone, not by the launcher: a settings folder it will not use is
// said in one line of its own, and the scene goes on with the defaults.
TEST(RendererCli, AFolderItWillNotUseIsSaid) {
  nvtest::PrivateXvfb server({});
  ASSERT_TRUE(server.ok());
  ASSERT_TRUE(nv::CreateHandoverFolder());
  ASSERT_EQ(chmod(nv::HandoverFolder().c_str(), 0777), 0);
  const std::string log = nvtest::TmpDir() + "/renderer.log";
  nvtest::Proc r = nvtest::Spawn({nvtest::RendererPath()}, {"DISPLAY=" + server.display()}, log);
  const std::string line = "Nivorelle.dll: the folder " + nv::HandoverFolder() +
                           " is not used: other users can write into it\n";
  bool said = false;
  for (int i = 0; i < 400 && !said && r.Running(); ++i) {
    said = nvtest::ReadFile(log).find(line) != std::string::npos;
    if (!said) nvtest::SleepMs(50);
  }
  EXPECT_TRUE(said) << nvtest::ReadFile(log);
  EXPECT_TRUE(r.Running()) << "the scene goes on";
  r.Kill(SIGTERM);
  r.Wait(5000);
  chmod(nv::HandoverFolder().c_str(), 0700);
}

}  // namespace
