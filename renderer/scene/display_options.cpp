#include "renderer/scene/display_options.h"


#include "renderer/scene/bills.h"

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

RendererLine ParseRendererLine(const std::vector<std::string>& args) {
  RendererLine line;
  auto fail = [&line](std::string why) {
    if (line.error.empty()) line.error = "Nivorelle.dll: " + std::move(why);
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      line.help = true;
      continue;
    }
    std::string name;
    if (a.rfind("--", 0) == 0)
      name = a.substr(2);
    else if (a.rfind('-', 0) == 0)
      name = a.substr(1);
    else
      continue;
    std::optional<std::string> value;
    if (const size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    const bool number = name == "count" || name == "max-fps";
    if (name == "primary-only") {
      line.overrides.primaryOnly = true;
    } else if (name == "keep-aspect") {
      line.overrides.keepAspect = true;
    } else if (number || name == "window-id") {
      if (!value) {
        if (i + 1 == args.size()) {
          fail(a + (number ? " needs a number" : " needs a window id"));
          continue;
        }
        value = args[++i];
      }
      if (name == "window-id") {
        line.windowArg = *value;
      } else if (name == "count") {
        line.overrides.count = NumberIn(*value, 100, 5000);
        if (!line.overrides.count) fail("--count takes 100 to 5000, not " + QuotedValue(*value));
      } else {
        line.overrides.maxFps = NumberIn(*value, 0, 1000);
        if (!line.overrides.maxFps) fail("--max-fps takes 0 to 1000, not " + QuotedValue(*value));
      }
    }
  }
  return line;
}

void ApplyOverrides(const RunOverrides& overrides, int& billCount, DisplayOptions& options) {
  if (overrides.count) billCount = BillCountFromSetting(*overrides.count);
  if (overrides.maxFps) options.maxFps = *overrides.maxFps;
  if (overrides.primaryOnly) options.allMonitors = false;
  if (overrides.keepAspect) options.keepAspect = true;
}

DisplayOptions ReadDisplayOptions(std::string_view contents) {
  DisplayOptions o;
  if (const auto v = Key(contents, "AllMonitors")) o.allMonitors = *v != 0;
  if (const auto v = Key(contents, "KeepAspect")) o.keepAspect = *v != 0;
  if (const auto v = Key(contents, "MaxFps"); v && *v >= 0) o.maxFps = *v;
  return o;
}

DisplayOptions HostedOptions(DisplayOptions options) {
  if (options.maxFps < 0) options.maxFps = kHostedMaxFps;
  return options;
}

std::optional<unsigned long> ParseWindowId(std::string_view text) {
  const auto id = nv::ParseWindowId(text);
  if (!id) return std::nullopt;
  return *id;
}

}  // namespace nv::renderer
