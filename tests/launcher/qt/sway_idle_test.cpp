// docs/idle.md's recipe for wlroots compositors, run for real in a headless
// sway with two outputs and a bar:
//   swayidle timeout 2 'Nivorelle.scr /s' resume 'Nivorelle.scr --stop'
// The timeout starts the saver on every output with its music (one stream);
// activity (a key the renderer ignores, a character key, pointer motion
// through a virtual pointer) fires resume, and nothing of ours is left.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "launcher/linux/run_record.h"
#include "launcher/linux/runtime_folder.h"
#include "platform/handover.h"
#include "tests/support/music_support.h"
#include "tests/support/nvtest.h"
#include "tests/support/wayland/run_watch.h"
#include "tests/support/wayland/sway_support.h"

namespace {

using nvtest::Proc;
using nvtest::sway::OursNow;

constexpr int kShowMs = 30000;
constexpr int kEndMs = 10000;

struct Activity {
  const char* name;
  std::string command;
};

void PrintTo(const Activity& a, std::ostream* os) { *os << a.name; }

class SwayIdle : public ::testing::TestWithParam<Activity> {};

TEST_P(SwayIdle, TheTimeoutStartsTheSaverAndActivityEndsIt) {
  musictest::SetSetting("Num", " 600");
  musictest::SetSetting("BGM区分", " 2");
  musictest::SetSetting("BGMﾌｧｲﾙ", musictest::MakeWav("tone.wav", {{440, 1.0}, {660, 1.0}}));
  const std::string launcher = nvtest::LauncherProgram();
  const std::string log = nvtest::TmpDir() + "/swayidle.log";
  Proc idle = nvtest::Spawn({"swayidle", "timeout", "2", "'" + launcher + "' /s", "resume",
                             "'" + launcher + "' --stop"},
                            {}, log);
  const int64_t t0 = nvtest::MonotonicNs();

  for (const char* output : {"HEADLESS-1", "HEADLESS-2"})
    ASSERT_TRUE(nvtest::sway::WaitForScene(output, kShowMs)) << output << "\n"
                                                             << nvtest::ReadFile(log);
  // Not before its time: the fixed pause of /s comes on top of the 2 s.
  EXPECT_GE(nvtest::MonotonicNs() - t0, 2'000'000'000);
  ASSERT_TRUE(nvtest::sway::WaitForOurs(1, 1, kEndMs)) << Describe(OursNow());
  ASSERT_TRUE(nvtest::sway::WaitForSinkInputs(1, kEndMs)) << "no music";
  EXPECT_FALSE(nvtest::Exists(nv::launcher::RuntimeFolderPath() + "/" +
                              nv::launcher::kStopStampName));

  EXPECT_EQ(nvtest::Sh(GetParam().command + " >/dev/null 2>&1"), 0);
  // resume has run --stop once it has left its stamp. Idle again, swayidle
  // would start the saver 2 s later: end it first.
  bool resumed = false;
  for (int i = 0; i < kEndMs / 10 && !resumed; ++i) {
    resumed = nvtest::Exists(nv::launcher::RuntimeFolderPath() + "/" + nv::launcher::kStopStampName);
    if (!resumed) nvtest::SleepMs(10);
  }
  idle.Kill(SIGTERM);
  idle.Wait(kEndMs);
  ASSERT_TRUE(resumed) << "resume did not run\n" << nvtest::ReadFile(log);

  EXPECT_TRUE(nvtest::sway::WaitNothingOurs(kEndMs)) << Describe(OursNow());
  EXPECT_TRUE(nvtest::sway::WaitForSinkInputs(0, kEndMs)) << "the music still plays";
  for (const char* output : {"HEADLESS-1", "HEADLESS-2"})
    EXPECT_TRUE(nvtest::sway::WaitForNoScene(output, kShowMs)) << output;
}

INSTANTIATE_TEST_SUITE_P(
    Activity, SwayIdle,
    ::testing::Values(
        // The renderer ignores F5: only resume can end the run.
        Activity{"FunctionKey", "wtype -s 300 -k F5"},
        // The renderer ends on its own too; whichever comes first, nothing is left.
        Activity{"CharacterKey", "wtype -s 300 -k a"},
        // Over both outputs; the renderer ignores it as well.
        Activity{"PointerMotion", std::string(NV_POINTER_MOVER) + " 20"}),
    [](const ::testing::TestParamInfo<Activity>& info) { return std::string(info.param.name); });

}  // namespace
