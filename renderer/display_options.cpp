#include "renderer/display_options.h"

#include <charconv>
#include <system_error>

#include "platform/handover.h"
#include "platform/profile.h"

namespace nv::renderer {

namespace {

std::optional<int> Key(std::string_view contents, std::string_view key) {
  const auto value = profile::FindValue(contents, kSettingsSection, key);
  if (!value) return std::nullopt;
  return profile::ParseInt(*value);
}

}  // namespace

DisplayOptions ReadDisplayOptions(std::string_view contents) {
  DisplayOptions o;
  if (const auto v = Key(contents, "AllMonitors")) o.allMonitors = *v != 0;
  if (const auto v = Key(contents, "KeepAspect")) o.keepAspect = *v != 0;
  if (const auto v = Key(contents, "MaxFps"); v && *v >= 0) o.maxFps = *v;
  return o;
}

std::optional<unsigned long> ParseWindowId(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  if (text.empty() || text[0] == '+' || text[0] == '-') return std::nullopt;
  unsigned long id = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id, base);
  if (ec != std::errc() || end != text.data() + text.size() || id == 0 ||
      id > 0xFFFFFFFFul) return std::nullopt;
  return id;
}

}  // namespace nv::renderer
