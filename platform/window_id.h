#pragma once
// A window id as X11 screen-saver hosts pass it (--window-id ID,
// $XSCREENSAVER_WINDOW), read alike by both programs.
#include <cstdint>
#include <optional>
#include <string_view>

namespace nv {

// Decimal, or hexadecimal after 0x / 0X, and nothing else: no sign, no
// blanks round it. 0 and ids beyond 32 bits are no window.
std::optional<uint32_t> ParseWindowId(std::string_view text);

}  // namespace nv
