// Before any window: a display that is missing or will not open, and the
// usage text. Neither creates or writes a file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/handover.h"
#include "tests/support/launcher_support.h"
#include "tests/support/nvtest.h"

namespace {

using nvtest::Lines;
using nvtest::Outcome;

// The launcher under `env PREFIX...`.
Outcome RunLauncher(const std::string& envPrefix, const std::vector<std::string>& args) {
  // The prefix goes in unquoted so that it can hold several words, such as "-u DISPLAY
  // WAYLAND_DISPLAY=...". A value with a space in it would be split.
  std::string cmd = "env " + envPrefix + " " + nvtest::BinDir() + "/Nivorelle.scr";
  // Single quotes keep an argument whole, but one that contains a single quote would break the
  // command.
  for (const std::string& a : args) cmd += " '" + a + "'";
  return nvtest::Run(cmd);
}

TEST(LauncherNoDisplay, OneLineNamingItExitOneNothingCreated) {
  // "named" is what the error line must contain: the variable's name where it is unset or empty,
  // otherwise the display it gives.
  struct Display {
    std::string env, named;
  };
  // Nothing listens on display 65000 (no socket, no server).
  for (const Display& d : {Display{"-u DISPLAY", "DISPLAY"}, Display{"DISPLAY=:65000", ":65000"},
                           Display{"DISPLAY=", "DISPLAY"}}) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"/s"},
                                               {},
                                               {"/c"},
                                               {"/p", "1234"},
                                               {"--root"},
                                               {"--window-id", "0x400001"},
                                               {"-window"}}) {
      // The bare start has an empty list, so args[0] may be read only after this check.
      const std::string what = d.env + (args.empty() ? "" : " " + args[0]);
      const Outcome o = RunLauncher(d.env, args);
      EXPECT_EQ(o.status, 1) << what;
      EXPECT_EQ(Lines(o.err), 1) << what << ": " << o.err;
      EXPECT_NE(o.err.find(d.named), std::string::npos) << what << ": " << o.err;
      EXPECT_EQ(o.out, "") << what;
      // The folder is not removed between rounds, so one start that creates it fails this check in
      // every later round as well.
      EXPECT_FALSE(nvtest::Exists(nv::HandoverFolder())) << what;
    }
  }
}

TEST(LauncherNoDisplay, DisplayNamedOnTheCommandLineIsTheOneChecked) {
  // The toolkit would use -display over $DISPLAY; so does the check.
  const Outcome o = RunLauncher("DISPLAY=:65001", {"/s", "-display", ":65002"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find(":65002"), std::string::npos) << o.err;
  EXPECT_FALSE(nvtest::Exists(nv::HandoverFolder()));
}

TEST(LauncherHelp, UsageOnStdoutExitZeroNoFileEvenWithoutDisplay) {
  // Help must win wherever it stands: first, after --root, or between other options.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"-h"}, {"--root", "--help"}, {"-fps", "-h", "--window-id", "0x5"}}) {
    // With the display unset or dead, a launcher that checked it before looking for the help
    // option would fail here.
    for (const char* env : {"-u DISPLAY", "DISPLAY=:65000"}) {
      const Outcome o = RunLauncher(env, args);
      EXPECT_EQ(o.status, 0) << args[0] << " " << env;
      EXPECT_EQ(o.err, "") << args[0];
      // rfind with position 0 matches only at the very start, so nothing may be printed ahead of
      // the usage line.
      EXPECT_EQ(o.out.rfind("Usage: Nivorelle.scr", 0), 0u) << o.out;
      for (const char* word :
           {"--root", "--window-id", "-window", "AllMonitors", "KeepAspect", "MaxFps",
            "Nivorelle.ini", "nivorelle(6)", "--stop", "NIVORELLE_BACKEND", "instance.lock"})
        EXPECT_NE(o.out.find(word), std::string::npos) << word;
      EXPECT_FALSE(nvtest::Exists(nv::HandoverFolder())) << args[0];
    }
  }
}

TEST(LauncherBadWindowId, OneLineExitOneNothingCreated) {
  // One id is not a number, the other option is the last argument and has no value at all.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--window-id", "zz"}, {"--root", "-window-id"}}) {
    const Outcome o = RunLauncher("DISPLAY=:65000", args);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(Lines(o.err), 1) << o.err;
    // The display is dead too, so an error about the window id shows that the arguments are
    // checked before the display.
    EXPECT_NE(o.err.find("window id"), std::string::npos) << o.err;
    EXPECT_FALSE(nvtest::Exists(nv::HandoverFolder()));
  }
}

// Under Wayland (a listening socket stands for the compositor: nothing
// here gets as far as talking to it) and with the session forced.
TEST(LauncherWayland, WhatCannotBeDoneThereIsSaidInOneLineExitOneNothingCreated) {
  // Must stay alive through the loop, since the cases below point WAYLAND_DISPLAY at its path.
  launchertest::FakeCompositorSocket compositor;
  const std::string wayland = "-u DISPLAY WAYLAND_DISPLAY=" + compositor.path();
  struct Case {
    std::string env;
    std::vector<std::string> args;
    const char* said;
  };
  // The preview is refused with or without a host number. Forcing x11 makes the missing DISPLAY
  // the complaint even though a compositor socket is there, and "X11" in capitals is itself
  // refused, so the value is case-sensitive. Forcing wayland reports the unset variable by name,
  // or the path where no socket exists.
  for (const Case& c :
       {Case{wayland, {"/p", "1234"}, "/p"}, Case{wayland, {"/p"}, "/p"},
        Case{wayland + " NIVORELLE_BACKEND=wayland", {"/p", "1"}, "/p"},
        Case{wayland + " NIVORELLE_BACKEND=x11", {"/s"}, "DISPLAY"},
        Case{wayland + " NIVORELLE_BACKEND=X11", {"/s"}, "NIVORELLE_BACKEND"},
        Case{"-u WAYLAND_DISPLAY NIVORELLE_BACKEND=wayland", {"/c"}, "WAYLAND_DISPLAY"},
        Case{"WAYLAND_DISPLAY=" + nvtest::TmpDir() + "/none NIVORELLE_BACKEND=wayland",
             {"/s"},
             "/none"}}) {
    // Each case here has at least one argument, so args[0] needs no check.
    const std::string what = c.env + " " + c.args[0];
    const Outcome o = RunLauncher(c.env, c.args);
    EXPECT_EQ(o.status, 1) << what;
    EXPECT_EQ(Lines(o.err), 1) << what << ": " << o.err;
    EXPECT_NE(o.err.find(c.said), std::string::npos) << what << ": " << o.err;
    EXPECT_FALSE(nvtest::Exists(nv::HandoverFolder())) << what;
  }
}

TEST(LauncherStop, NothingToStopIsStatusZeroWithoutAnyDisplayAndArgumentsAreSaid) {
  // A fresh, empty runtime folder open to its owner alone, so that --stop finds no run of the real
  // session.
  const std::string run = nvtest::TmpDir() + "/run";
  ASSERT_EQ(nvtest::Sh("mkdir -m 700 -p '" + run + "'"), 0);
  Outcome o = RunLauncher("-u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR=" + run, {"--stop"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out + o.err, "");
  // Without a runtime folder it says where it looks instead.
  o = RunLauncher("-u DISPLAY -u XDG_RUNTIME_DIR", {"--stop"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "");
  // The whole text is compared, so any change to the wording or the fallback folder must be made
  // here too. It is only a notice: the status stays 0.
  EXPECT_EQ(o.err, "Nivorelle.scr: XDG_RUNTIME_DIR is not set; runs and locks are kept in " +
                       nv::HandoverFolder() + "\n");
  // A word after --stop is an error and must be named, not ignored.
  o = RunLauncher("-u DISPLAY", {"--stop", "now"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(Lines(o.err), 1) << o.err;
  EXPECT_NE(o.err.find("now"), std::string::npos) << o.err;
}

}  // namespace
