// libFuzzer target: window ids as hosts pass them (--window-id ID,
// $XSCREENSAVER_WINDOW, "/p N") and the hosted options' numbers. Beyond not
// crashing: an id is taken exactly when the text is decimal, or hexadecimal
// after 0x, with nothing else, and names a window of 32 bits other than 0;
// it reads back from its own decimal and hexadecimal forms; both programs
// read it alike; a number is taken only in its range.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "launcher/core/command_line.h"
#include "platform/run_overrides.h"
#include "platform/window_id.h"
#include "renderer/scene/display_options.h"

namespace {

bool AllDigits(std::string_view s, bool hex) {
  if (s.empty()) return false;
  for (char c : s) {
    const bool digit = c >= '0' && c <= '9';
    const bool letter = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!digit && !(hex && letter)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto id = nv::ParseWindowId(text);
  const bool hex = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const bool form = AllDigits(hex ? text.substr(2) : text, hex);
  if (!form) CHECK(!id);
  if (id) {
    CHECK(*id != 0);
    CHECK(nv::ParseWindowId(std::to_string(*id)) == id);
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%x", unsigned(*id));
    CHECK(nv::ParseWindowId(buf) == id);
    std::snprintf(buf, sizeof buf, "0X%X", unsigned(*id));
    CHECK(nv::ParseWindowId(buf) == id);
  } else if (form && text.size() <= (hex ? 10u : 9u)) {
    // Short enough to fit in 32 bits: refused only as 0.
    CHECK(std::stoull(std::string(hex ? text.substr(2) : text), nullptr, hex ? 16 : 10) == 0);
  }
  const auto rendererId = nv::renderer::ParseWindowId(text);
  CHECK(rendererId.has_value() == id.has_value());
  if (id) CHECK(*rendererId == *id);

  // The hosted numbers, in the ranges the options take.
  for (const auto& [low, high] : {std::pair{100, 5000}, std::pair{0, 1000}, std::pair{-5, 5}}) {
    const auto n = nv::NumberIn(text, low, high);
    if (!n) continue;
    CHECK(*n >= low && *n <= high);
    CHECK(AllDigits(text[0] == '-' ? text.substr(1) : text, false));
    CHECK(nv::NumberIn(std::to_string(*n), low, high) == n);
  }

  // The preview's "/p N" (the number read from the fourth character on).
  const std::string command = "/p " + std::string(text);
  const uint32_t host = nv::launcher::HostWindowNumber(command);
  if (id && !hex && text.size() < 10) CHECK(host == *id);
  return 0;
}
