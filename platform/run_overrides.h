#pragma once
// The hosted options that override the settings file for one run, read
// alike by both programs: --count N, --max-fps N, --primary-only,
// --keep-aspect, with one or two dashes, a value as the next word or after
// '='. Each program says its own words about a bad one.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/settings_schema.h"

namespace nv {

// --max-fps's highest value; its lowest is MaxFps's.
inline constexpr int kMaxFpsOverrideHigh = 1000;

// A run's overrides; the file itself is never written for them.
struct RunOverrides {
  std::optional<int> count;   // --count N: Num
  std::optional<int> maxFps;  // --max-fps N: MaxFps, 0 unpaced
  bool primaryOnly = false;   // --primary-only: AllMonitors=0
  bool keepAspect = false;    // --keep-aspect: KeepAspect=1
};

// A whole decimal number in [low, high], or nothing.
std::optional<int> NumberIn(std::string_view text, int low, int high);

// An option word: its name without its one or two dashes, and the value
// after '=' when it has one.
struct OptionWord {
  std::string name;
  std::optional<std::string> value;
};
// nullopt for a word that starts with no dash.
std::optional<OptionWord> SplitOption(const std::string& arg);

// The option's value: the one after '=', else the next word (i moves past
// it); nullopt when the line ends first.
std::optional<std::string> TakeValue(const std::vector<std::string>& args, size_t& i,
                                     const OptionWord& word);

enum class Override { Other, Count, MaxFps, PrimaryOnly, KeepAspect };
enum class OverrideFault { Ok, ValueMissing, ValueRefused };

struct OverrideRead {
  Override option = Override::Other;  // Other: not an override, nothing read
  OverrideFault fault = OverrideFault::Ok;
  std::string value;  // the refused value, for ValueRefused
};

// Reads word (args[i], i moved past a value it takes) into overrides when
// it is one of the overrides. A bad value leaves that override unset; a
// repeated option's last value counts.
OverrideRead ReadOverride(const std::vector<std::string>& args, size_t& i, const OptionWord& word,
                          RunOverrides& overrides);

// The overrides in the renderer's own spelling, as the launcher hands them
// on: --count N --max-fps N --primary-only --keep-aspect, those given.
std::vector<std::string> OverrideArgs(const RunOverrides& overrides);

}  // namespace nv
