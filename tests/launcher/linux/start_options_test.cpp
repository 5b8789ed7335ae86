// How the launcher starts for a command line: the hosts' forms, which of
// them wins, what is ignored, and the modes of the mode table, untouched;
// and the usage text.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/core/forms_rt.h"
#include "launcher/linux/start_options.h"
#include "launcher/linux/usage_text.h"
#include "platform/settings_schema.h"
#include "tests/support/nvtest.h"

namespace {

using nv::launcher::Mode;
using nv::launcher::Start;
using nv::launcher::Target;

// One row of the first table. args holds only what follows the program name, so an empty list is a
// bare start. start and mode are compared for every row, target and window only for hosted ones;
// the other rows fill those two with R and 0, which nothing reads.
struct LineCase {
  // Ends up as the last part of the test's name through the lambda at the end of the table, so it
  // must be unique within the table and use only letters, digits and underscores.
  const char* name;
  std::vector<std::string> args;
  const char* env;  // $XSCREENSAVER_WINDOW, null when unset
  Start start;
  Mode mode;
  Target target;
  // 32 bits wide: the row with 0xffffffff holds the largest id that is accepted, and 0x100000000,
  // one more, is expected to be Bad.
  uint32_t window;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LineCase. It makes a failure show the row's name instead of a dump of the struct's bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class CommandLines : public ::testing::TestWithParam<LineCase> {};

// Each row is parsed with two arguments, so the xsecurelock mark keeps its default here; rows that
// depend on the mark belong to XsecurelockLines.
TEST_P(CommandLines, StartModeAndWindow) {
  const LineCase& c = GetParam();
  const auto line = nv::launcher::ParseStartOptions(c.args, c.env);
  EXPECT_EQ(line.start, c.start);
  EXPECT_EQ(line.mode, c.mode);
  // A line that isn't hosted has no window to draw in, so its target and window are left
  // unchecked.
  if (c.start == Start::Hosted) {
    EXPECT_EQ(line.target, c.target);
    EXPECT_EQ(line.window, c.window);
  }
  if (c.start == Start::Bad) {
    // rfind with start position 0 can match only at the very beginning, so this is a "starts with"
    // test: 0 when the message opens with the prefix, npos otherwise.
    EXPECT_EQ(line.error.rfind("Nivorelle.scr: ", 0), 0u) << line.error;
    // The message must stay on one line even when the rejected argument has line breaks of its
    // own, as "0x2a\r\n--root" does in the row id_line_break.
    EXPECT_EQ(line.error.find_first_of("\r\n"), std::string::npos);
  }
}

// Short names that keep a table row on one line. H and D are shared by all three tables.
constexpr auto H = Start::Hosted;
constexpr auto D = Start::ModeTable;
constexpr auto R = Target::Root;
constexpr auto W = Target::WindowId;
constexpr auto O = Target::OwnWindow;

// An unusable number is treated by where it came from: "window" in the environment still gives a
// hosted root start with window 0, while "zz" after --window-id makes the line Bad. Zero is no
// valid id either. When the first argument's letter is s, c or p it settles the mode before hosted
// options count, so "-s --root" stays with the mode table, whereas "-fps --root" is hosted. Case
// matters for help: -h prints it, -H ends. Of two ids the later wins: 1 then 2 gives 2.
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
        LineCase{
            "id_line_break", {"--window-id", "0x2a\r\n--root"}, nullptr, Start::Bad, Mode::End, R, 0},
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
        LineCase{"mode_table_dashes_alone_end", {"--"}, nullptr, D, Mode::End, R, 0},
        LineCase{
            "mode_table_known_without_window_ends", {"--count", "300"}, nullptr, D, Mode::End, R, 0},
        // Plainly the watcher's option misspelt, or a long option we lack:
        // said, not ended quietly. A letter that picks a mode still wins.
        LineCase{"idle_one_dash", {"-idle", "600"}, nullptr, Start::Bad, Mode::End, R, 0},
        LineCase{"idle_slash", {"/idle", "600"}, nullptr, Start::Bad, Mode::End, R, 0},
        LineCase{"idle_slash_equals", {"/idle=600"}, nullptr, Start::Bad, Mode::End, R, 0},
        LineCase{"unknown_long_option", {"--idel", "600"}, nullptr, Start::Bad, Mode::End, R, 0},
        LineCase{"slash_stop_is_mode_s", {"/stop"}, nullptr, D, Mode::RunHidePointer, R, 0},
        LineCase{"dash_stop_is_mode_s", {"-stop"}, nullptr, D, Mode::RunHidePointer, R, 0},
        LineCase{"dash_p_idle_is_preview", {"-pidle"}, nullptr, D, Mode::Preview, R, 0},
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

// xsecurelock starts each saver with $XSECURELOCK_INSIDE_SAVER_MULTIPLEX=1
// and the window in $XSCREENSAVER_WINDOW (decimal): an empty line is hosted
// there, and only there; every other line reads as it would anywhere.
struct XsecurelockCase {
  // As in LineCase, this becomes part of the test's name and must be unique within its table.
  const char* name;
  std::vector<std::string> args;
  const char* window;  // $XSCREENSAVER_WINDOW
  // Null stands for unset. Only the exact value "1" counts: the rows with "0" and with an empty
  // string expect the same result as the row with null.
  const char* mark;    // $XSECURELOCK_INSIDE_SAVER_MULTIPLEX
  Start start;
  Mode mode;
  // Compared for hosted rows only; the others carry 0.
  uint32_t hostWindow;  // for Start::Hosted
  // True when the environment alone made the line hosted. A line with -root is false even though
  // its window number still comes from the environment. Compared for every row, hosted or not.
  bool byEnvironment;
};

void PrintTo(const XsecurelockCase& c, std::ostream* os) { *os << c.name; }

class XsecurelockLines : public ::testing::TestWithParam<XsecurelockCase> {};

// Here the mark goes in as the third argument. There is no target field in the row, because a
// start hosted under xsecurelock in this table always draws on the root target.
TEST_P(XsecurelockLines, EmptyLineHostedOnlyUnderItsMark) {
  const XsecurelockCase& c = GetParam();
  const auto line = nv::launcher::ParseStartOptions(c.args, c.window, c.mark);
  EXPECT_EQ(line.start, c.start);
  EXPECT_EQ(line.mode, c.mode);
  // Checked outside the hosted branch, so a line that falls back to the mode table must also leave
  // the flag false.
  EXPECT_EQ(line.hostedByEnvironment, c.byEnvironment);
  if (c.start == Start::Hosted) {
    EXPECT_EQ(line.target, Target::Root);
    EXPECT_EQ(line.window, c.hostWindow);
    // A line hosted by the environment had no arguments, so there can be no overrides to hand on.
    // Rows such as root_with_count are hosted by their own -root and are skipped here.
    if (c.byEnvironment) {
      EXPECT_TRUE(line.rendererArgs.empty());
    }
  }
}

// 4194305 and 0x400001 are the same number, so the first two rows show that either notation is
// read. An empty line yields Mode::Run whether it is hosted or falls back, which means that start,
// not mode, tells the two outcomes apart. An unusable window, be it 0, "root" or 0x100000000,
// gives the fallback and not Bad.
INSTANTIATE_TEST_SUITE_P(
    Table, XsecurelockLines,
    ::testing::Values(
        XsecurelockCase{"empty_decimal", {}, "4194305", "1", H, Mode::Run, 4194305, true},
        XsecurelockCase{"empty_hex", {}, "0x400001", "1", H, Mode::Run, 0x400001, true},
        // What xsecurelock itself passes: hosted by the line, as anywhere.
        XsecurelockCase{"root", {"-root"}, "4194305", "1", H, Mode::Run, 4194305, false},
        XsecurelockCase{
            "root_with_count", {"-root", "--count", "300"}, "7", "1", H, Mode::Run, 7, false},
        // Without the mark, or without a usable window: the mode table's run.
        XsecurelockCase{"no_mark", {}, "4194305", nullptr, D, Mode::Run, 0, false},
        XsecurelockCase{"mark_not_1", {}, "4194305", "0", D, Mode::Run, 0, false},
        XsecurelockCase{"mark_empty", {}, "4194305", "", D, Mode::Run, 0, false},
        XsecurelockCase{"no_window", {}, nullptr, "1", D, Mode::Run, 0, false},
        XsecurelockCase{"window_empty", {}, "", "1", D, Mode::Run, 0, false},
        XsecurelockCase{"window_zero", {}, "0", "1", D, Mode::Run, 0, false},
        XsecurelockCase{"window_not_a_number", {}, "root", "1", D, Mode::Run, 0, false},
        XsecurelockCase{"window_too_big", {}, "0x100000000", "1", D, Mode::Run, 0, false},
        // Lines with a mode keep it under the mark.
        XsecurelockCase{"s_kept", {"/s"}, "4194305", "1", D, Mode::RunHidePointer, 0, false},
        XsecurelockCase{"configure_kept", {"/c"}, "4194305", "1", D, Mode::Configure, 0, false},
        XsecurelockCase{"preview_kept", {"/p", "12"}, "4194305", "1", D, Mode::Preview, 0, false},
        XsecurelockCase{"other_ends", {"/x"}, "4194305", "1", D, Mode::End, 0, false},
        XsecurelockCase{"help_kept", {"--help"}, "4194305", "1", Start::Help, Mode::End, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The overrides of the settings file a hosted line carries, and what the
// renderer is handed for them.
struct OverrideCase {
  // Part of the test's name, so unique within this table; "help_wins" may appear in the first
  // table too because the suites differ.
  const char* name;
  std::vector<std::string> args;
  Start start;
  // Expected in one fixed spelling and order, whatever the line used. Compared for hosted rows
  // only; Bad and Help rows leave it empty without that being checked.
  std::vector<std::string> rendererArgs;
};

void PrintTo(const OverrideCase& c, std::ostream* os) { *os << c.name; }

class Overrides : public ::testing::TestWithParam<OverrideCase> {};

// The environment window is null throughout, so a hosted row is hosted by its own arguments.
// Besides the arguments for the renderer, this checks that an error text is present exactly where
// the start is Bad, with Help left out of that check.
TEST_P(Overrides, StartAndRendererArguments) {
  const OverrideCase& c = GetParam();
  const auto line = nv::launcher::ParseStartOptions(c.args, nullptr);
  // The parser's own message is added to a failure, which shows why a line expected to be hosted
  // was refused.
  EXPECT_EQ(line.start, c.start) << line.error;
  if (c.start == Start::Hosted) {
    // Vector equality also checks the order: count, frame rate, primary only, keep aspect.
    EXPECT_EQ(line.rendererArgs, c.rendererArgs);
  }
  if (c.start == Start::Bad) {
    EXPECT_EQ(line.error.rfind("Nivorelle.scr: ", 0), 0u) << line.error;
    EXPECT_EQ(line.error.find_first_of("\r\n"), std::string::npos);
  } else if (c.start != Start::Help) {
    EXPECT_EQ(line.error, "");
  }
  // The mode table's lines never carry any.
  if (c.start == Start::ModeTable) {
    // Rows such as "/s --count 300" have an override on the line, yet the renderer must get none
    // from it.
    EXPECT_TRUE(line.rendererArgs.empty());
  }
}

using Args = std::vector<std::string>;
constexpr auto Bad = Start::Bad;

// The accepted ends are visible in the rows: 100 and 5000 pass for --count while 99 and 5001 are
// Bad; 0 and 1000 pass for --max-fps while -1 and 1001 are Bad. The last of two good values wins,
// 400 then 4000 giving 4000, but a later good value doesn't rescue an earlier bad one, as 1 then
// 300 shows. After "/c" the same --count 1 does no harm, since that line keeps its mode. Window
// options never show up in the renderer's arguments.
INSTANTIATE_TEST_SUITE_P(
    Table, Overrides,
    ::testing::Values(
        OverrideCase{"none", {"--root"}, H, {}},
        OverrideCase{"all_four",
                     {"--root", "--count", "300", "--max-fps", "20", "--primary-only",
                      "--keep-aspect"},
                     H,
                     {"--count", "300", "--max-fps", "20", "--primary-only", "--keep-aspect"}},
        // One dash or two, value apart or after "=", in any order: one spelling out.
        OverrideCase{"one_dash_and_equals",
                     {"-keep-aspect", "-max-fps=0", "-primary-only", "-count=5000", "-window-id",
                      "9"},
                     H,
                     {"--count", "5000", "--max-fps", "0", "--primary-only", "--keep-aspect"}},
        OverrideCase{"before_the_window", {"--count", "100", "-window"}, H, {"--count", "100"}},
        OverrideCase{"last_wins", {"--root", "--count", "400", "--count=4000"}, H, {"--count", "4000"}},
        OverrideCase{"among_ignored",
                     {"-fps", "--root", "--delay", "20", "--max-fps", "1000"},
                     H,
                     {"--max-fps", "1000"}},
        // Unusable values end the start, in range or not a number at all.
        OverrideCase{"count_low", {"--root", "--count", "99"}, Bad, {}},
        OverrideCase{"count_high", {"--root", "--count", "5001"}, Bad, {}},
        OverrideCase{"count_zero", {"--root", "--count=0"}, Bad, {}},
        OverrideCase{"count_signed", {"--root", "--count", "-300"}, Bad, {}},
        OverrideCase{"count_plus", {"--root", "--count", "+300"}, Bad, {}},
        OverrideCase{"count_trailing", {"--root", "--count", "300x"}, Bad, {}},
        OverrideCase{"count_empty", {"--root", "--count="}, Bad, {}},
        OverrideCase{"count_missing", {"--root", "--count"}, Bad, {}},
        OverrideCase{"count_line_break", {"--root", "--count=300\nx"}, Bad, {}},
        OverrideCase{"unknown_option_line_break", {"--rtox-\r\nm"}, Bad, {}},
        OverrideCase{"count_huge", {"--root", "--count", "99999999999"}, Bad, {}},
        OverrideCase{"fps_high", {"--root", "--max-fps", "1001"}, Bad, {}},
        OverrideCase{"fps_negative", {"--root", "--max-fps=-1"}, Bad, {}},
        OverrideCase{"fps_fraction", {"--root", "--max-fps", "29.97"}, Bad, {}},
        OverrideCase{"fps_missing", {"--window-id", "5", "-max-fps"}, Bad, {}},
        OverrideCase{"bad_then_good", {"--root", "--count", "1", "--count", "300"}, Bad, {}},
        // Help still wins; without a window they end at once as before.
        OverrideCase{"help_wins", {"--root", "--count", "1", "--help"}, Start::Help, {}},
        OverrideCase{"alone_end", {"--count", "300", "--primary-only"}, D, {}},
        // The mode table's lines keep their mode, whatever follows.
        OverrideCase{"mode_s", {"/s", "--count", "300"}, D, {}},
        OverrideCase{"mode_c", {"/c", "--count", "1"}, D, {}},
        OverrideCase{"mode_p", {"/p", "1234", "--keep-aspect"}, D, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// What XScreenSaver's settings tool builds from the saver's entry: the
// command line, then each slider's arg at its ends and default, each
// checkbox's arg-set. Every such line must be a hosted start whose
// overrides reach the renderer, and the sliders keep the ranges taken.
TEST(SettingsToolEntry, EveryLineItBuildsIsAHostedStartWithItsOverrides) {
  // The string must stay alive and unchanged to the end of the test: the match results and the tag
  // iterator below point into it.
  const std::string xml = nvtest::ReadFile(nvtest::SourceDir() + "/packaging/nivorelle.xml");
  std::smatch m;
  // ASSERT leaves the test on failure, so the capture read next is sure to exist. Group 1 is the
  // text between the quotes.
  ASSERT_TRUE(std::regex_search(xml, m, std::regex("<command arg=\"([^\"]*)\"/>")));
  const std::string command = m[1];
  // Returns the value of one attribute in a tag. The leading white space keeps a name from
  // matching the tail of a longer one, and the "=" right after it keeps "arg" from matching
  // "arg-set". A missing attribute and an empty one both give "". The value is copied out because
  // the match only refers to the tag's text.
  auto attr = [](const std::string& tag, const char* name) {
    std::smatch v;
    const bool found = std::regex_search(tag, v,
                                         std::regex(std::string("\\s") + name + "=\"([^\"]*)\""));
    return found ? std::string(v[1]) : std::string();
  };
  // Splits at white space and nothing else: quotes have no meaning, and runs of blanks give no
  // empty words. That is why the extra blank added by run("") does no harm.
  auto words = [](const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
  };
  // Parses the entry's command plus one control's text, with no window in the environment, so the
  // command itself has to make the line hosted.
  auto run = [&](const std::string& extra) {
    return nv::launcher::ParseStartOptions(words(command + " " + extra), nullptr);
  };

  // Collects the options in the order of the file for the comparison at the end.
  std::vector<std::string> seen;
  // Needs to be a named object: the iterator keeps a pointer to the expression, so a temporary
  // would be gone before the second step. [^>]* also crosses line breaks, so a tag may span
  // several lines.
  const std::regex tagPattern("<(number|boolean)\\s[^>]*>");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), tagPattern);
       it != std::sregex_iterator(); ++it) {
    const std::string tag = (*it)[0];
    if ((*it)[1] == "boolean") {
      const std::string set = attr(tag, "arg-set");
      // An empty arg-set would leave just the bare command, and the checks below would no longer
      // be testing this checkbox.
      ASSERT_FALSE(set.empty()) << tag;
      // Passes both when arg-unset is absent and when it is empty; either way an unticked box adds
      // nothing to the line.
      EXPECT_EQ(attr(tag, "arg-unset"), "") << "the file's value when unticked: " << tag;
      const auto line = run(set);
      EXPECT_EQ(line.start, Start::Hosted) << set << ": " << line.error;
      // The whole list must be this one word. So the checkbox text has to be in the two-dash
      // spelling the renderer gets, and the command must not bring an override of its own.
      EXPECT_EQ(line.rendererArgs, Args{set}) << tag;
      seen.push_back(set);
      continue;
    }
    const std::string arg = attr(tag, "arg");
    // The replacement below relies on this: without a '%', find would return npos and replace
    // would throw std::out_of_range.
    ASSERT_NE(arg.find('%'), std::string::npos) << tag;
    EXPECT_EQ(attr(tag, "type"), "slider") << tag;
    // The text holds at least a '%', so there is a first word. It has to be the option by itself,
    // with the value after a blank: "--count %" gives "--count", while "--count=%" would give the
    // whole text and fail the comparisons below.
    const std::string option = words(arg)[0];
    for (const char* at : {"low", "high", "default"}) {
      std::string value = attr(tag, at);
      std::string built = arg;
      // Only the one character is replaced: "--count %" with the value 300 becomes "--count 300".
      built.replace(built.find('%'), 1, value);
      const auto line = run(built);
      EXPECT_EQ(line.start, Start::Hosted) << built << ": " << line.error;
      // The value is compared as text, so the number in the XML must be written just as the
      // renderer receives it.
      EXPECT_EQ(line.rendererArgs, (Args{option, value})) << built;
    }
    // Ties the slider to the settings schema: whoever changes kNum's range or its absent value
    // must change the XML along with it. The --max-fps slider has no such check here; its ends
    // only have to be accepted by the parser.
    if (option == "--count") {
      EXPECT_EQ(attr(tag, "low"), std::to_string(nv::settings::kNum.low));
      EXPECT_EQ(attr(tag, "high"), std::to_string(nv::settings::kNum.high));
      EXPECT_EQ(attr(tag, "default"), std::to_string(nv::settings::kNum.absent));
    }
    seen.push_back(option);
  }
  // Fixes both the set and the order of the controls. A number or boolean added to the XML,
  // removed, repeated or moved fails here, even if its own line parses well.
  EXPECT_EQ(seen, (Args{"--count", "--max-fps", "--primary-only", "--keep-aspect"}));
  // The tool's line when no control adds anything must be a hosted start as well.
  EXPECT_EQ(run("").start, Start::Hosted);
  // Music stays the dialog's.
  EXPECT_EQ(xml.find("BGM"), std::string::npos);
}

// Looks for each word as a plain substring, so the wording around it may change freely. EXPECT
// keeps going after a miss, and one run reports every missing word.
TEST(CommandLineUsage, NamesTheOptionsFilesAndKeys) {
  const std::string usage = nv::launcher::UsageText();
  for (const char* word : {"/s",
                           "/c",
                           "/p N",
                           "--root",
                           "XSCREENSAVER_WINDOW",
                           "XSECURELOCK_INSIDE_SAVER_MULTIPLEX",
                           "--window-id ID",
                           "-window",
                           "-fps",
                           "--help",
                           "--count N",
                           "--max-fps N",
                           "--primary-only",
                           "--keep-aspect",
                           "Nivorelle.ini",
                           "Tavorine1.alo",
                           "music.lock",
                           "--idle SECONDS",
                           "idle.lock",
                           "Num",
                           "BGM区分",
                           "AllMonitors",
                           "KeepAspect",
                           "MaxFps"})
    EXPECT_NE(usage.find(word), std::string::npos) << word;
  // Characters, not bytes: the keys' Japanese names take three bytes each.
  for (size_t at = 0, end; at < usage.size(); at = end + 1) {
    end = usage.find('\n', at);
    // A last line without a newline ends at the end of the text. at then becomes size + 1 and the
    // loop stops.
    if (end == std::string::npos) end = usage.size();
    const std::string line = usage.substr(at, end - at);
    // The limit is 80 characters, the newline not counted. "BGM区分" takes five of them, although it
    // is nine bytes long in UTF-8.
    EXPECT_LE(nv::launcher::rt::Len(line), 80u) << line;
  }
}

}  // namespace
