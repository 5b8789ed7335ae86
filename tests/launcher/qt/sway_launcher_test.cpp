// The real launcher in a headless sway with two outputs and a bar, a
// PulseAudio null sink beside it: "/s" shows the scene on every output and
// plays its music once, a key or --stop ends it and leaves nothing of ours;
// the dialog shows on Qt's Wayland platform; the single-instance rule holds
// through the lock alone (no client sees another's window titles there);
// "/p" is refused.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "launcher/linux/run_record.h"
#include "launcher/linux/runtime_folder.h"
#include "platform/contract.h"
#include "platform/handover.h"
#include "tests/support/music_support.h"
#include "tests/support/nvtest.h"
#include "tests/support/wayland/run_watch.h"
#include "tests/support/wayland/sway_support.h"

namespace {

using nvtest::Proc;
using nvtest::sway::OursNow;
using nvtest::sway::WaitForScene;

constexpr int kShowMs = 30000;  // a new layer surface shows after 1.2-1.6 s; a loaded machine
constexpr int kEndMs = 10000;
const char* const kOutputs[] = {"HEADLESS-1", "HEADLESS-2"};

std::string LogPath() { return nvtest::TmpDir() + "/launcher.log"; }
std::string Log() { return nvtest::ReadFile(LogPath()); }

Proc Launch(const std::vector<std::string>& args, const std::string& log = LogPath()) {
  std::vector<std::string> argv = {nvtest::LauncherProgram()};
  argv.insert(argv.end(), args.begin(), args.end());
  return nvtest::Spawn(argv, {}, log);
}

// Fewer bills than the default: two outputs at 4x multisampling on llvmpipe.
void FewerBills() { musictest::SetSetting("Num", " 600"); }

void LoopingWav() {
  musictest::SetSetting("BGM区分", " 2");
  musictest::SetSetting("BGMﾌｧｲﾙ", musictest::MakeWav("tone.wav", {{440, 1.0}, {660, 1.0}}));
}

// A key as a user types it (wtype's keyboard is bound before the press).
int Type(const std::string& key) {
  return nvtest::Sh("wtype -s 300 -k " + key + " >/dev/null 2>&1");
}

// A start that must end at once, with status 0, starting nothing.
void ExpectRefused(const std::vector<std::string>& args) {
  const std::string what = args.empty() ? "(no argument)" : args[0];
  Proc p = Launch(args, nvtest::TmpDir() + "/refused.log");
  const int status = p.Wait(kEndMs);
  EXPECT_EQ(status, 0) << what << (status == -1 ? ": still running" : "") << "\n"
                       << nvtest::ReadFile(nvtest::TmpDir() + "/refused.log");
}

// The one run going shows on every output.
void ExpectSceneEverywhere() {
  for (const char* output : kOutputs)
    EXPECT_TRUE(WaitForScene(output, kShowMs)) << output << "\n" << Log();
}

void ExpectNothingLeft() {
  EXPECT_TRUE(nvtest::sway::WaitNothingOurs(kEndMs)) << Describe(OursNow());
  for (const char* output : kOutputs)
    EXPECT_TRUE(nvtest::sway::WaitForNoScene(output, kShowMs)) << output << " still shows a scene";
}

TEST(SwayLauncher, ARunShowsOnEveryOutputPlaysOnceAndEndsOnAKey) {
  FewerBills();
  LoopingWav();
  Proc run = Launch({"/s"});
  ExpectSceneEverywhere();
  // One renderer for both outputs, one stream for the run.
  EXPECT_TRUE(nvtest::sway::WaitForOurs(1, 1, kEndMs)) << Describe(OursNow());
  ASSERT_TRUE(nvtest::sway::WaitForSinkInputs(1, kEndMs)) << "no music\n" << Log();
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(musictest::SinkInputs(), 1) << "check " << i;
    nvtest::SleepMs(100);
  }
  EXPECT_EQ(Type("a"), 0);
  EXPECT_EQ(run.Wait(kEndMs), 0) << Log();
  ExpectNothingLeft();
  EXPECT_TRUE(nvtest::sway::WaitForSinkInputs(0, kEndMs)) << "the music still plays";
}

// A key held for over a second to end the run: the run is over at the
// press (music stopped while the key is still down), the processes go once
// it is up, with status 0.
TEST(SwayLauncher, AHeldKeyStopsTheMusicAtThePress) {
  FewerBills();
  LoopingWav();
  Proc run = Launch({"/s"});
  ExpectSceneEverywhere();
  ASSERT_TRUE(nvtest::sway::WaitForSinkInputs(1, kEndMs)) << "no music\n" << Log();
  Proc hold = nvtest::Spawn({"wtype", "-s", "300", "-P", "a", "-s", "1800", "-p", "a"});
  EXPECT_TRUE(nvtest::sway::WaitForSinkInputs(0, kEndMs)) << "the music still plays";
  EXPECT_TRUE(hold.Running()) << "the music stopped only with the key's release";
  EXPECT_EQ(hold.Wait(kEndMs), 0);
  EXPECT_EQ(run.Wait(kEndMs), 0) << Log();
  ExpectNothingLeft();
}

TEST(SwayLauncher, StopEndsTheRunAndLeavesNothing) {
  FewerBills();
  LoopingWav();
  Proc run = Launch({"/s"});
  ExpectSceneEverywhere();
  ASSERT_TRUE(nvtest::sway::WaitForSinkInputs(1, kEndMs)) << "no music\n" << Log();
  const nvtest::Outcome stop = nvtest::Run(nvtest::LauncherProgram() + " --stop");
  EXPECT_EQ(stop.status, 0) << stop.err;
  EXPECT_EQ(stop.out + stop.err, "");
  EXPECT_EQ(run.Wait(kEndMs), 0) << Log();
  ExpectNothingLeft();
  EXPECT_TRUE(nvtest::sway::WaitForSinkInputs(0, kEndMs)) << "the music still plays";
  EXPECT_EQ(nvtest::Run(nvtest::LauncherProgram() + " --stop").status, 0) << "nothing going";
}

// SIGTERM to the launcher runs its end steps, and so does the compositor
// going (killed, or a logout's swaymsg exit): status 0, nothing said,
// nothing of ours runs on, the music is gone, the run's record removed,
// and the settings file is whole.
void ExpectANormalEnd(const std::vector<const char*>& hows) {
  for (const char* how : hows) {
    SCOPED_TRACE(how);
    const std::string end = how;
    FewerBills();
    LoopingWav();
    Proc run = Launch({"/s"});
    ASSERT_TRUE(WaitForScene("HEADLESS-2", kShowMs)) << Log();
    ASSERT_TRUE(nvtest::sway::WaitForSinkInputs(1, kEndMs)) << "no music\n" << Log();
    if (end == "sway killed") {
      const int sway = nvtest::sway::SwayPid();
      ASSERT_GT(sway, 0);
      ASSERT_EQ(kill(sway, SIGKILL), 0);
    } else if (end == "swaymsg exit") {
      // Its answer may not come: sway is gone first.
      nvtest::sway::SwayMsg("exit");
    } else {
      ASSERT_EQ(kill(run.pid(), SIGTERM), 0);
    }
    EXPECT_EQ(run.Wait(kEndMs), 0) << Log();
    EXPECT_EQ(Log(), "");
    EXPECT_TRUE(nvtest::sway::WaitNothingOurs(kEndMs)) << Describe(OursNow());
    EXPECT_TRUE(nvtest::sway::WaitForSinkInputs(0, kEndMs)) << "the music still plays";
    EXPECT_FALSE(nvtest::Exists(nv::launcher::RuntimeFolderPath() + "/" +
                                nv::launcher::RunRecordName(run.pid())));
    // Width and Height (the first output's) are written before the run; the
    // rest stays.
    const std::string after = nvtest::ReadFile(nv::HandoverPath(nv::kSettingsFileName));
    for (const char* line : {"Width= 1024\r\n", "Height= 768\r\n", "Num= 600\r\n", "tone.wav\r\n"})
      EXPECT_NE(after.find(line), std::string::npos) << line << " in\n" << after;
  }
}

TEST(SwayLauncher, SigtermOrTheCompositorKilledIsANormalEnd) {
  ExpectANormalEnd({"SIGTERM", "sway killed"});
}

TEST(SwayLauncher, ALogoutIsANormalEnd) { ExpectANormalEnd({"swaymsg exit"}); }

TEST(SwayLauncher, ARunGoingEndsEveryOtherStartAtOnce) {
  FewerBills();
  Proc run = Launch({"/s"});
  ExpectSceneEverywhere();
  ASSERT_TRUE(nvtest::sway::WaitForOurs(1, 1, kEndMs)) << Describe(OursNow());
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"/s"}, {"/c"}, {}, {"/S"}})
    ExpectRefused(args);
  // No second renderer, no dialog.
  EXPECT_EQ(OursNow().renderers.size(), 1u) << Describe(OursNow());
  EXPECT_FALSE(nvtest::sway::SwayHasWindow(nv::kDialogWindowTitle));
  EXPECT_TRUE(run.Running());
  EXPECT_TRUE(WaitForScene("HEADLESS-2", kShowMs));
  EXPECT_EQ(Type("Return"), 0);
  EXPECT_EQ(run.Wait(kEndMs), 0) << Log();
  ExpectNothingLeft();
}

// /p names an X window: one line, status 1, whether or not a run goes on,
// and nothing made (not even the hand-over folder) when none does.
TEST(SwayLauncher, PreviewIsRefusedInOneLine) {
  for (bool running : {false, true}) {
    SCOPED_TRACE(running ? "a run going" : "nothing going");
    Proc run;
    if (running) {
      FewerBills();
      run = Launch({"/s"});
      ASSERT_TRUE(WaitForScene("HEADLESS-1", kShowMs)) << Log();
    } else {
      ASSERT_FALSE(nvtest::Exists(nv::HandoverFolder()));
    }
    const nvtest::Outcome o = nvtest::Run(nvtest::LauncherProgram() + " /p 123");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(nvtest::Lines(o.err), 1) << o.err;
    EXPECT_NE(o.err.find("Wayland"), std::string::npos) << o.err;
    if (!running) {
      EXPECT_FALSE(nvtest::Exists(nv::HandoverFolder()));
    } else {
      EXPECT_TRUE(run.Running());
      EXPECT_EQ(OursNow().renderers.size(), 1u);
      kill(run.pid(), SIGTERM);
      EXPECT_EQ(run.Wait(kEndMs), 0) << Log();
      ExpectNothingLeft();
    }
  }
}

// What a dialog changes in a shot of an output: pixels unlike the shot
// before, and of those the light ones (the dialog's face, its fields).
struct Change {
  long changed = 0, light = 0;
};
Change Compare(const nvtest::Image& before, const nvtest::Image& after) {
  Change c;
  if (before.width != after.width || before.height != after.height || before.width == 0) return c;
  for (size_t k = 0; k + 2 < after.rgb.size(); k += 3) {
    const uint8_t* a = &after.rgb[k];
    const uint8_t* b = &before.rgb[k];
    if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) continue;
    ++c.changed;
    c.light += a[0] + a[1] + a[2] > 450;
  }
  return c;
}

TEST(SwayLauncher, TheDialogShowsAndKeepsEveryRunOut) {
  std::vector<nvtest::Image> before;
  for (const char* output : kOutputs) {
    before.push_back(nvtest::sway::Shot(output));
    ASSERT_GT(before.back().width, 0) << output;
  }
  Proc dialog = Launch({"/c"}, nvtest::TmpDir() + "/dialog.log");
  // Sway opens it on the focused output, floating: a box of the dialog's
  // size (550 x 290) at least half shown, most of it its light face.
  std::string shownOn;
  Change seen;
  for (int i = 0; i < 300 && shownOn.empty(); ++i) {
    nvtest::SleepMs(100);
    for (size_t k = 0; k < before.size() && shownOn.empty(); ++k) {
      seen = Compare(before[k], nvtest::sway::Shot(kOutputs[k]));
      if (seen.changed > 550 * 290 / 2 && seen.light > 550 * 290 / 4) shownOn = kOutputs[k];
    }
  }
  ASSERT_FALSE(shownOn.empty()) << "no dialog in the shots (changed " << seen.changed << ", light "
                                << seen.light << ")\n"
                                << nvtest::ReadFile(nvtest::TmpDir() + "/dialog.log");
  EXPECT_TRUE(nvtest::sway::SwayHasWindow(nv::kDialogWindowTitle));
  // Kept beside the build, for a look at how it came out.
  const std::string artefact = std::string(NV_ARTEFACT_DIR) + "/dialog-sway.png";
  nvtest::Sh("mkdir -p '" NV_ARTEFACT_DIR "' && grim -o " + shownOn + " '" + artefact + "'");
  std::printf("the dialog as sway shows it: %s\n", artefact.c_str());

  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"/s"}, {}, {"/c"}})
    ExpectRefused(args);
  EXPECT_TRUE(OursNow().renderers.empty()) << "a renderer was started: " << Describe(OursNow());
  EXPECT_EQ(OursNow().launchers, std::vector<pid_t>{dialog.pid()}) << Describe(OursNow());
  EXPECT_TRUE(dialog.Running());

  // The lock goes with the dialog: a run starts now.
  kill(dialog.pid(), SIGTERM);
  EXPECT_NE(dialog.Wait(kEndMs), -1);
  FewerBills();
  Proc run = Launch({"/s"});
  EXPECT_TRUE(WaitForScene("HEADLESS-1", kShowMs)) << Log();
  EXPECT_EQ(Type("a"), 0);
  EXPECT_EQ(run.Wait(kEndMs), 0) << Log();
  ExpectNothingLeft();
}

}  // namespace
