/*
 * Reads the display keys from the settings text over the defaults of DisplayOptions; a key for
 * which Key yields no number leaves its default standing.
 */
#include "renderer/display_options.h"

#include "platform/handover.h"
#include "platform/profile.h"
#include "platform/window_id.h"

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

DisplayOptions HostedOptions(DisplayOptions options) {
  // Zero and above are kept, so only a limit that is still negative takes the hosted one.
  if (options.maxFps < 0) options.maxFps = kHostedMaxFps;
  return options;
}

std::optional<unsigned long> ParseWindowId(std::string_view text) {
  // Without nv:: the name would find this very function and recurse.
  const auto id = nv::ParseWindowId(text);
  if (!id) return std::nullopt;
  return *id;
}

}  // namespace nv::renderer
