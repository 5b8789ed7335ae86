#pragma once
// What X11 screen-saver hosts pass on a command line, read alike by both
// programs: a window id (--window-id ID, $XSCREENSAVER_WINDOW); the
// overrides are in run_overrides.h.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nv {

// Decimal, or hexadecimal after 0x / 0X, and nothing else: no sign, no
// blanks round it. 0 and ids beyond 32 bits are no window.
std::optional<uint32_t> ParseWindowId(std::string_view text);

// A refused value as a one-line message quotes it: in double quotes, its
// control characters as \xNN, so that a line break in it breaks no line.
std::string QuotedValue(std::string_view value);

}  // namespace nv
