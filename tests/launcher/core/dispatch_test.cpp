// The original modes' dispatch: which front-end calls each command line
// leads to, in which order, and what it leaves in the hand-over folder. The
// probe runs from a folder of its own, with or without a renderer beside it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/contract.h"
#include "platform/handover.h"
#include "tests/support/nvtest.h"

namespace {

// Runs the probe as a separate process for each table row and compares its output, its exit status
// and the files it left with what the row expects. The output is compared as one text, so an
// extra, missing or reordered call fails the row. Together the rows fix the order: the question
// about another instance, then Prepare, then a preview if asked for, then the check for the
// renderer, then the calls of the mode itself.
struct DispatchCase {
  const char* name;
  std::vector<std::string> args;
  bool renderer;      // Nivorelle.dll beside the program
  std::string env;    // for the probe (NV_PROBE_...)
  std::string calls;  // what the front end heard, one call a line
  int status;
  bool folder;      // the hand-over folder exists afterwards
  std::string ini;  // the settings file afterwards ("" when none)
};

// GoogleTest finds this overload by the argument's type and prints the row's name instead of the
// raw bytes of the struct.
void PrintTo(const DispatchCase& c, std::ostream* os) { *os << c.name; }

class Dispatch : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(Dispatch, CallsInOrderAndFilesLeft) {
  const DispatchCase& c = GetParam();
  const std::string dir = nvtest::FreshFolder("probe");
  // The probe is copied into a fresh folder so that the row alone decides whether a renderer lies
  // beside the program.
  ASSERT_EQ(nvtest::Sh("cp '" + std::string(NV_DISPATCH_PROBE) + "' '" + dir + "/dispatch_probe'"),
            0);
  // Plain text is enough here: the rows depend on the file being there, and the probe's front end
  // starts no renderer.
  if (c.renderer) nvtest::WriteFile(dir + "/" + nv::kRendererFileName, "renderer");
  // The environment text stays unquoted so that the shell splits it: kScreen + "
  // NV_PROBE_STATUS=3" becomes two assignments. Arguments are quoted one by one, so they must not
  // contain a single quote.
  std::string cmd = "env " + c.env + " '" + dir + "/dispatch_probe'";
  for (const std::string& a : c.args) cmd += " '" + a + "'";
  const nvtest::Outcome o = nvtest::Run(cmd);
  EXPECT_EQ(o.out, c.calls);
  EXPECT_EQ(o.status, c.status);
  // Rows that expect no folder need a start without one, since a folder left from before would
  // look like the probe's work.
  EXPECT_EQ(nvtest::Exists(nv::HandoverFolder()), c.folder);
  // A missing file reads as empty text, so "" stands for no settings file.
  EXPECT_EQ(nvtest::ReadFile(nv::HandoverFolder() + "/" + nv::kSettingsFileName), c.ini);
}

const std::string kScreen = "NV_PROBE_SCREEN=1024x768";
// Numbers of zero or more are stored with a blank in the sign's place, hence "Width= 1024".
const std::string kSize = "[Section]\r\nWidth= 1024\r\nHeight= 768\r\n";
const std::string kFirst = "AnotherInstance\nPrepare\n";

// A width of 40000 is above 32767, so it is left out while Height= 768 is still written; with no
// screen size known, neither is. The configure row shows 2000 bills, the value used when there is
// no settings file. Row names become test names, so they must be unique and hold just letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, Dispatch,
    ::testing::Values(
        DispatchCase{"run_hidden",
                     {"/s"},
                     true,
                     kScreen,
                     kFirst + "HidePointer\nScreenSize\nRun hidden\n",
                     0,
                     true,
                     kSize},
        DispatchCase{"run_hidden_dash_upper",
                     {"-S"},
                     true,
                     kScreen + " NV_PROBE_STATUS=3",
                     kFirst + "HidePointer\nScreenSize\nRun hidden\n",
                     3,
                     true,
                     kSize},
        DispatchCase{"run_empty_line_pointer_alone",
                     {},
                     true,
                     kScreen,
                     kFirst + "ScreenSize\nRun shown\n",
                     0,
                     true,
                     kSize},
        DispatchCase{"run_screen_unknown_writes_nothing",
                     {"/s"},
                     true,
                     "",
                     kFirst + "HidePointer\nScreenSize\nRun hidden\n",
                     0,
                     true,
                     ""},
        DispatchCase{"run_width_beyond_16_bits_skipped",
                     {"/s"},
                     true,
                     "NV_PROBE_SCREEN=40000x768",
                     kFirst + "HidePointer\nScreenSize\nRun hidden\n",
                     0,
                     true,
                     "[Section]\r\nHeight= 768\r\n"},
        DispatchCase{"configure_after_loading",
                     {"/c:1234"},
                     true,
                     kScreen,
                     kFirst + "ShowSettingsDialog count=2000\n",
                     0,
                     true,
                     ""},
        DispatchCase{"other_letter_ends", {"/x"}, true, kScreen, kFirst, 0, true, ""},
        DispatchCase{"one_character_ends", {"s"}, true, kScreen, kFirst, 0, true, ""},
        DispatchCase{
            "no_renderer_run", {"/s"}, false, kScreen, kFirst + "RendererMissing\n", 0, true, ""},
        DispatchCase{
            "no_renderer_configure", {"/c"}, false, kScreen, kFirst + "RendererMissing\n", 0, true, ""},
        // A preview touches no file and needs no renderer.
        DispatchCase{"preview",
                     {"/p", "1234"},
                     true,
                     "NV_PROBE_STATUS=7",
                     kFirst + "RunPreview 1234\n",
                     7,
                     false,
                     ""},
        DispatchCase{
            "preview_without_renderer", {"/p:77"}, false, "", kFirst + "RunPreview 77\n", 0, false, ""},
        DispatchCase{
            "preview_without_number", {"/p"}, true, "", kFirst + "RunPreview 0\n", 0, false, ""},
        // Another instance: refused before anything, preview included.
        DispatchCase{"another_instance_run",
                     {"/s"},
                     true,
                     kScreen + " NV_PROBE_OTHER=1",
                     "AnotherInstance\n",
                     0,
                     false,
                     ""},
        DispatchCase{"another_instance_preview",
                     {"/p", "5"},
                     true,
                     "NV_PROBE_OTHER=1",
                     "AnotherInstance\n",
                     0,
                     false,
                     ""},
        DispatchCase{"another_instance_configure",
                     {"/c"},
                     false,
                     "NV_PROBE_OTHER=1",
                     "AnotherInstance\n",
                     0,
                     false,
                     ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
