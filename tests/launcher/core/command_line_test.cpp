// The launcher's command line: mode and host window number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/core/command_line.h"

namespace {

using nv::launcher::Mode;

TEST(LauncherCommandLine, ModeFromTheSecondCharacter) {
  const std::pair<std::vector<std::string>, Mode> cases[] = {
      {{"/S"}, Mode::RunHidePointer},
      {{"/s"}, Mode::RunHidePointer},
      {{"-s"}, Mode::RunHidePointer},
      {{}, Mode::Run},
      {{"s"}, Mode::End},
      {{"/x"}, Mode::End},
      {{"/c"}, Mode::Configure},
      {{"/c:1234"}, Mode::Configure},
      {{"/p", "1234"}, Mode::Preview},
      {{"/P"}, Mode::Preview},
      {{"", ""}, Mode::End},
      {{"/ś"}, Mode::End},
      // Characters, not bytes: a Japanese first character is one.
      {{"曲s"}, Mode::RunHidePointer},
      {{"/ｓ"}, Mode::End},
  };
  for (const auto& [args, mode] : cases)
    EXPECT_EQ(nv::launcher::ModeFor(nv::launcher::CommandText(args)), mode)
        << nv::launcher::CommandText(args) << " (" << args.size() << " arguments)";
}

TEST(LauncherCommandLine, HostWindowNumberFromTheFourthCharacter) {
  const std::pair<std::string, uint32_t> cases[] = {
      {"/p 1234", 1234},
      {"/p:1234", 1234},
      {"/p", 0},
      {"/p ", 0},
      {"/p   77x", 77},
      {"/p abc", 0},
      {"/p 4194305", 4194305},
      {"/p 99999999999", 0},  // does not fit 32 bits: stays 0
      {"/p 12.5", 12},        // halves to even
      {"/p曲12", 12},         // the fourth character, not the fourth byte
  };
  for (const auto& [command, n] : cases)
    EXPECT_EQ(nv::launcher::HostWindowNumber(command), n) << command;
}

}  // namespace
