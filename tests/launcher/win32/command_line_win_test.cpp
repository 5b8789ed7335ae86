// The launcher's arguments from a Windows command line: the program's name
// left out, blanks, quotes and backslashes as the C runtime reads them,
// CP932 characters whose second byte is a backslash kept whole; then the
// mode and host window the shared logic reads from them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/core/command_line.h"
#include "launcher/win32/frontend_win32.h"

namespace {

using nv::launcher::win32::SplitCommandLine;
using Args = std::vector<std::string>;

TEST(CommandLineWin, SplitAsTheRuntimeSplitsArgv) {
  const std::pair<std::string, Args> cases[] = {
      {"C:\\x\\Nivorelle.scr /s", {"/s"}},
      {"\"C:\\Program Files\\Nivorelle.scr\" /p 1234", {"/p", "1234"}},
      {"Nivorelle.scr", {}},
      {"\"C:\\a b\\Nivorelle.scr\"", {}},
      {"Nivorelle.scr   /c:5678  ", {"/c:5678"}},
      {"Nivorelle.scr\t-S", {"-S"}},
      {"x \"/p\" \"12 34\"", {"/p", "12 34"}},
      {"x a\\\\\"b c\"", {"a\\b c"}},  // 2n backslashes and a quote
      {"x a\\\"b", {"a\"b"}},          // 2n+1: a literal quote
      {"x a\\b\\\\c", {"a\\b\\\\c"}},  // no quote: as they stand
      {"x \"\"", {""}},
      {"x \"a\"\"b\"", {"a\"b"}},
      // ソ is 83 5C: its second byte is no escape before the quote.
      {"x \"C:\\\x83\x5C\" /s", {"C:\\ソ", "/s"}},
      {"x \x95\x5C\"a b\"", {"表a b"}},
  };
  for (const auto& [line, args] : cases) EXPECT_EQ(SplitCommandLine(line), args) << line;
}

TEST(CommandLineWin, WhatWindowsPassesSelectsTheMode) {
  using nv::launcher::Mode;
  const struct {
    const char* line;
    Mode mode;
    uint32_t host;
  } cases[] = {
      {"\"C:\\WINDOWS\\NIVORE~1.SCR\" /p 65794", Mode::Preview, 65794},
      {"C:\\WINDOWS\\NIVORE~1.SCR /p:65794", Mode::Preview, 65794},
      {"C:\\WINDOWS\\NIVORE~1.SCR /c:1234", Mode::Configure, 0},
      {"C:\\WINDOWS\\NIVORE~1.SCR /S", Mode::RunHidePointer, 0},
      {"Nivorelle.scr -s", Mode::RunHidePointer, 0},
      {"Nivorelle.scr", Mode::Run, 0},
      {"Nivorelle.scr /x", Mode::End, 0},
  };
  for (const auto& c : cases) {
    const std::string command = nv::launcher::CommandText(SplitCommandLine(c.line));
    EXPECT_EQ(nv::launcher::ModeFor(command), c.mode) << c.line;
    if (c.mode == Mode::Preview) {
      EXPECT_EQ(nv::launcher::HostWindowNumber(command), c.host) << c.line;
    }
  }
}

}  // namespace
