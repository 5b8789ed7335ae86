// libFuzzer target: `--idle SECONDS` lines. Beyond not crashing: SECONDS is
// taken exactly when it is digits only, 1 to the maximum, and reads back
// from its own decimal form; a line whose seconds are refused (or that has
// more or fewer words) ends with status 1 and one line saying what --idle
// takes, before it looks at any session.
//
// Input: the words after "--idle", each ended by a NUL.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "launcher/idle/idle_command.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args{"--idle"};
  fuzzsupport::SplitWords(data, size, args);
  const std::string text = args.size() > 1 ? args[1] : std::string();

  const auto seconds = nv::idle::ParseIdleSeconds(text);
  bool digits = !text.empty();
  for (char c : text) digits = digits && c >= '0' && c <= '9';
  if (seconds) {
    CHECK(digits && *seconds >= 1 && *seconds <= nv::idle::kMaxIdleSeconds);
    CHECK(nv::idle::ParseIdleSeconds(std::to_string(*seconds)) == seconds);
  } else if (digits) {
    // Refused digits are out of range, or longer than any number in it
    // with leading zeros.
    CHECK(text.size() > 6 || std::stol(text) < 1 || std::stol(text) > nv::idle::kMaxIdleSeconds);
  }
  if (seconds && args.size() == 2) return 0;  // a good line would start watching

  static FILE* const err = std::tmpfile();
  CHECK(err != nullptr);
  std::rewind(err);
  CHECK(nv::idle::IdleCommand(args, err) == 1);
  const long said = std::ftell(err);
  std::rewind(err);
  std::string line(size_t(said), '\0');
  CHECK(std::fread(line.data(), 1, line.size(), err) == line.size());
  CHECK(line.find("--idle takes") != std::string::npos && line.find('\n') == line.size() - 1);
  return 0;
}
