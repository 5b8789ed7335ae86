// How the launcher starts for a command line: the hosts' forms, which of
// them wins, what is ignored, and the modes of the mode table, untouched;
// and the usage text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/core/forms_rt.h"
#include "launcher/linux/start_options.h"
#include "launcher/linux/usage_text.h"

namespace {

using nv::launcher::Mode;
using nv::launcher::Start;
using nv::launcher::Target;

// One row of the table: a command line with its environment value, and the result expected from
// parsing it. The test compares target and window only when start is Hosted, so the R and 0 in the
// Bad, Help and mode table rows are fillers that prove nothing. A new field has to be added at the
// same position in every row, since the rows are initialised by position.
struct LineCase {
  const char* name;
  // The arguments without the program's name; an empty list stands for a bare start.
  std::vector<std::string> args;
  const char* env;  // $XSCREENSAVER_WINDOW, null when unset
  Start start;
  Mode mode;
  Target target;
  // 0 when the line yields no id: a root row has it for an unset, empty or unusable environment
  // value. An explicit --window-id 0 is an error instead, so 0 never stands for an id given that
  // way.
  uint32_t window;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LineCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class CommandLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLines, StartModeAndWindow) {
  const LineCase& c = GetParam();
  // The environment value goes in as an argument, so the rows neither change nor depend on the
  // environment the test runs in.
  const auto line = nv::launcher::ParseStartOptions(c.args, c.env);
  EXPECT_EQ(line.start, c.start);
  EXPECT_EQ(line.mode, c.mode);
  // Start and mode are checked for every row, the window's choice for hosted ones alone.
  if (c.start == Start::Hosted) {
    EXPECT_EQ(line.target, c.target);
    EXPECT_EQ(line.window, c.window);
  }
  if (c.start == Start::Bad) {
    // Searching backwards from position 0 can match only at the very start, so 0 means the message
    // begins with the prefix; a prefix further in gives npos and fails.
    EXPECT_EQ(line.error.rfind("Nivorelle.scr: ", 0), 0u) << line.error;
    EXPECT_EQ(line.error.find('\n'), std::string::npos);
  }
}

// Short names that keep most rows of the table on one line.
constexpr auto H = Start::Hosted;
constexpr auto D = Start::ModeTable;
constexpr auto R = Target::Root;
constexpr auto W = Target::WindowId;
constexpr auto O = Target::OwnWindow;

// Each row becomes a test of its own, named by its first field, as in
// Table/CommandLines.StartModeAndWindow/root_alone, so names must be unique and free of spaces and
// dashes. The rows fix the id's range: 0xffffffff is accepted, 0x100000000, one more, is Bad. They
// also keep a difference: an unusable environment value still gives a hosted run with window 0,
// while an unusable --window-id refuses the line.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLines,
    ::testing::Values(
        // Hosted forms.
        LineCase{"root_alone", {"--root"}, nullptr, H, Mode::Run, R, 0},
        LineCase{"root_one_dash", {"-root"}, nullptr, H, Mode::Run, R, 0},
        LineCase{"root_host_hex", {"--root"}, "0x1a00007", H, Mode::Run, R, 0x1a00007},
        LineCase{"root_host_upper_hex", {"-root"}, "0X1A00007", H, Mode::Run, R, 0x1a00007},
        LineCase{"root_host_decimal", {"--root"}, "4194311", H, Mode::Run, R, 4194311},
        LineCase{"root_host_unusable", {"--root"}, "window", H, Mode::Run, R, 0},
        LineCase{"root_host_empty", {"--root"}, "", H, Mode::Run, R, 0},
        LineCase{"window_id_hex", {"--window-id", "0x2c00003"}, nullptr, H, Mode::Run, W, 0x2c00003},
        LineCase{"window_id_decimal", {"-window-id", "46137347"}, nullptr, H, Mode::Run, W, 46137347},
        LineCase{"window_id_equals", {"--window-id=0x10"}, nullptr, H, Mode::Run, W, 0x10},
        LineCase{
            "window_id_32_bits", {"--window-id", "0xffffffff"}, nullptr, H, Mode::Run, W, 0xffffffffu},
        LineCase{"own_window", {"-window"}, nullptr, H, Mode::Run, O, 0},
        LineCase{"own_window_two_dashes", {"--window"}, nullptr, H, Mode::Run, O, 0},
        // Precedence: the id over --root (and its host window), --root over -window.
        LineCase{"id_wins_over_root", {"--root", "--window-id", "0x42"}, "0x99", H, Mode::Run, W, 0x42},
        LineCase{"id_wins_either_order", {"-window-id", "66", "-root"}, "0x99", H, Mode::Run, W, 66},
        LineCase{"last_id_wins", {"--window-id", "1", "--window-id", "2"}, nullptr, H, Mode::Run, W, 2},
        LineCase{"id_wins_over_own", {"-window", "--window-id", "7"}, nullptr, H, Mode::Run, W, 7},
        LineCase{"root_wins_over_own", {"-window", "-root"}, nullptr, H, Mode::Run, R, 0},
        // What hosts add is ignored.
        LineCase{"fps_ignored", {"--root", "-fps"}, nullptr, H, Mode::Run, R, 0},
        LineCase{"unknown_ignored",
                 {"-fps", "-delay", "20000", "--root", "--whatever", "x"},
                 "0x5",
                 H,
                 Mode::Run,
                 R,
                 5},
        // Unusable ids.
        LineCase{"id_missing", {"--root", "--window-id"}, nullptr, Start::Bad, Mode::End, R, 0},
        LineCase{"id_not_a_number", {"--window-id", "zz"}, nullptr, Start::Bad, Mode::End, R, 0},
        LineCase{"id_zero", {"--window-id", "0"}, nullptr, Start::Bad, Mode::End, R, 0},
        LineCase{"id_too_big", {"--window-id", "0x100000000"}, nullptr, Start::Bad, Mode::End, R, 0},
        LineCase{"id_signed", {"--window-id", "-5"}, nullptr, Start::Bad, Mode::End, R, 0},
        LineCase{"id_bare_0x", {"--window-id", "0x"}, nullptr, Start::Bad, Mode::End, R, 0},
        // Help, even among hosted options.
        LineCase{"help", {"--help"}, nullptr, Start::Help, Mode::End, R, 0},
        LineCase{"help_short", {"-h"}, nullptr, Start::Help, Mode::End, R, 0},
        LineCase{"help_wins", {"--root", "--help"}, nullptr, Start::Help, Mode::End, R, 0},
        // The modes of the mode table, exactly as they were.
        LineCase{"mode_table_s", {"/s"}, "0x5", D, Mode::RunHidePointer, R, 0},
        LineCase{"mode_table_dash_s", {"-s"}, nullptr, D, Mode::RunHidePointer, R, 0},
        LineCase{"mode_table_upper_S", {"/S"}, nullptr, D, Mode::RunHidePointer, R, 0},
        LineCase{"mode_table_empty", {}, "0x5", D, Mode::Run, R, 0},
        LineCase{"mode_table_configure", {"/c:1234"}, nullptr, D, Mode::Configure, R, 0},
        LineCase{"mode_table_preview", {"/p", "1234"}, nullptr, D, Mode::Preview, R, 0},
        LineCase{"mode_table_other", {"/x"}, nullptr, D, Mode::End, R, 0},
        LineCase{"mode_table_one_char", {"s"}, nullptr, D, Mode::End, R, 0},
        LineCase{"mode_table_fps_alone_ends", {"-fps"}, nullptr, D, Mode::End, R, 0},
        LineCase{"mode_table_capital_H_ends", {"-H"}, nullptr, D, Mode::End, R, 0},
        // A line whose letter picks a mode keeps it, hosted options or not.
        LineCase{"mode_table_s_before_root", {"-s", "--root"}, nullptr, D, Mode::RunHidePointer, R, 0},
        LineCase{"mode_table_preview_before_help", {"/p", "-h"}, nullptr, D, Mode::Preview, R, 0},
        LineCase{"mode_table_configure_before_id",
                 {"/c", "--window-id", "zz"},
                 nullptr,
                 D,
                 Mode::Configure,
                 R,
                 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The words may stand anywhere in the text; a missing one is reported by itself and the rest are
// still checked.
TEST(CommandLineUsage, NamesTheOptionsFilesAndKeys) {
  const std::string usage = nv::launcher::UsageText();
  for (const char* word : {"/s", "/c", "/p N", "--root", "XSCREENSAVER_WINDOW", "--window-id ID",
                           "-window", "-fps", "--help", "Nivorelle.ini", "Tavorine1.alo",
                           "music.lock", "Num", "BGM区分", "AllMonitors", "KeepAspect", "MaxFps"})
    EXPECT_NE(usage.find(word), std::string::npos) << word;
  // Characters, not bytes: the keys' Japanese names take three bytes each.
  for (size_t at = 0, end; at < usage.size(); at = end + 1) {
    end = usage.find('\n', at);
    // A last line without a newline ends at the text's end; the next start is then past the size
    // and the loop stops. A text that does end in a newline gives no extra empty line.
    if (end == std::string::npos) end = usage.size();
    const std::string line = usage.substr(at, end - at);
    // The newline is not counted. A key such as BGM区分 counts as 5 here, though it takes 9 bytes.
    EXPECT_LE(nv::launcher::rt::Len(line), 80u) << line;
  }
}

}  // namespace
