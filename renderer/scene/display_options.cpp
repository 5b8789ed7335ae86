/*
 * Turns the settings text and the command line into the values the renderer starts with.
 * ReadDisplayOptions lays the file's keys over the defaults of DisplayOptions, while
 * ParseRendererLine gathers overrides and an error text without applying anything. ApplyOverrides
 * then writes the overrides over the file's values. HostedOptions has to come last, because it
 * fills in maxFps only where neither source set it.
 */
#include "renderer/scene/display_options.h"

#include "renderer/scene/bills.h"

#include "platform/handover.h"
#include "platform/profile.h"
#include "platform/settings_schema.h"
#include "platform/window_id.h"

namespace nv::renderer {

namespace {

// A missing key gives nullopt rather than 0, so callers can tell it from a written 0 and keep
// their default.
std::optional<int> Key(std::string_view contents, std::string_view key) {
  const auto value = profile::FindValue(contents, settings::kSection, key);
  if (!value) return std::nullopt;
  return profile::ParseInt(*value);
}

std::string Range(int low, int high) {
  return std::to_string(low) + " to " + std::to_string(high);
}

}  // namespace

RendererLine ParseRendererLine(const std::vector<std::string>& args) {
  RendererLine line;
  // Keeps the first error only. Parsing goes on after it, so a later --help is still noticed.
  auto fail = [&line](std::string why) {
    if (line.error.empty()) line.error = "Nivorelle.dll: " + std::move(why);
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      line.help = true;
      continue;
    }
    const std::optional<OptionWord> word = SplitOption(a);
    // A word that is no option is passed over without an error, which leaves it to GLUT.
    if (!word) continue;
    if (word->name == "window-id") {
      if (auto value = TakeValue(args, i, *word))
        line.windowArg = std::move(*value);
      else
        fail(a + " needs a window id");
      continue;
    }
    // Only the two faults below are reported; an option ReadOverride does not know must pass
    // silently too.
    const OverrideRead read = ReadOverride(args, i, *word, line.overrides);
    if (read.fault == OverrideFault::ValueMissing) {
      fail(a + " needs a number");
    } else if (read.fault == OverrideFault::ValueRefused) {
      const bool count = read.option == Override::Count;
      fail((count ? "--count takes " + Range(settings::kNum.low, settings::kNum.high)
                  : "--max-fps takes " + Range(settings::kMaxFps.low, kMaxFpsOverrideHigh)) +
           ", not " + QuotedValue(read.value));
    }
  }
  return line;
}

void ApplyOverrides(const RunOverrides& overrides, int& billCount, DisplayOptions& options) {
  if (overrides.count) billCount = BillCountFromSetting(*overrides.count);
  if (overrides.maxFps) options.maxFps = *overrides.maxFps;
  // This flag and the next work one way: the command line can switch allMonitors off and
  // keepAspect on, never the reverse.
  if (overrides.primaryOnly) options.allMonitors = false;
  if (overrides.keepAspect) options.keepAspect = true;
}

DisplayOptions ReadDisplayOptions(std::string_view contents) {
  DisplayOptions o;
  if (const auto v = Key(contents, settings::kAllMonitors.name)) o.allMonitors = *v != 0;
  if (const auto v = Key(contents, settings::kKeepAspect.name)) o.keepAspect = *v != 0;
  if (const auto v = Key(contents, settings::kMaxFps.name); v && *v >= 0) o.maxFps = *v;
  return o;
}

DisplayOptions HostedOptions(DisplayOptions options) {
  if (options.maxFps < 0) options.maxFps = kHostedMaxFps;
  return options;
}

std::optional<unsigned long> ParseWindowId(std::string_view text) {
  // The nv:: is needed: the bare name would find this function again and recurse without end.
  const auto id = nv::ParseWindowId(text);
  if (!id) return std::nullopt;
  return *id;
}

}  // namespace nv::renderer
