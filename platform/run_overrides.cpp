#include "platform/run_overrides.h"

#include <charconv>

namespace nv {

std::optional<int> NumberIn(std::string_view text, int low, int high) {
  int n = 0;
  const char* end = text.data() + text.size();
  const auto [at, ec] = std::from_chars(text.data(), end, n);
  if (text.empty() || ec != std::errc() || at != end || n < low || n > high) return std::nullopt;
  return n;
}

std::optional<OptionWord> SplitOption(const std::string& arg) {
  OptionWord word;
  if (arg.rfind("--", 0) == 0)
    word.name = arg.substr(2);
  else if (arg.rfind('-', 0) == 0)
    word.name = arg.substr(1);
  else
    return std::nullopt;
  if (const size_t eq = word.name.find('='); eq != std::string::npos) {
    word.value = word.name.substr(eq + 1);
    word.name.resize(eq);
  }
  return word;
}

std::optional<std::string> TakeValue(const std::vector<std::string>& args, size_t& i,
                                     const OptionWord& word) {
  if (word.value) return word.value;
  if (i + 1 >= args.size()) return std::nullopt;
  return args[++i];
}

OverrideRead ReadOverride(const std::vector<std::string>& args, size_t& i, const OptionWord& word,
                          RunOverrides& overrides) {
  OverrideRead read;
  if (word.name == "primary-only") {
    read.option = Override::PrimaryOnly;
    overrides.primaryOnly = true;
  } else if (word.name == "keep-aspect") {
    read.option = Override::KeepAspect;
    overrides.keepAspect = true;
  } else if (word.name == "count" || word.name == "max-fps") {
    const bool count = word.name == "count";
    read.option = count ? Override::Count : Override::MaxFps;
    const std::optional<std::string> value = TakeValue(args, i, word);
    if (!value) {
      read.fault = OverrideFault::ValueMissing;
      return read;
    }
    const std::optional<int> n =
        count ? NumberIn(*value, settings::kNum.low, settings::kNum.high)
              : NumberIn(*value, settings::kMaxFps.low, kMaxFpsOverrideHigh);
    (count ? overrides.count : overrides.maxFps) = n;
    if (!n) {
      read.fault = OverrideFault::ValueRefused;
      read.value = *value;
    }
  }
  return read;
}

std::vector<std::string> OverrideArgs(const RunOverrides& overrides) {
  std::vector<std::string> args;
  if (overrides.count) args.insert(args.end(), {"--count", std::to_string(*overrides.count)});
  if (overrides.maxFps) args.insert(args.end(), {"--max-fps", std::to_string(*overrides.maxFps)});
  if (overrides.primaryOnly) args.push_back("--primary-only");
  if (overrides.keepAspect) args.push_back("--keep-aspect");
  return args;
}

}  // namespace nv
