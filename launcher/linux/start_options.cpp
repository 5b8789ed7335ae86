#include "launcher/linux/start_options.h"

#include <cctype>
#include <optional>

#include "platform/run_overrides.h"
#include "platform/window_id.h"

namespace nv::launcher {

namespace {

// The launcher's own long options, hosted or not.
constexpr const char* kKnownOptions[] = {"help",  "root",    "window",       "window-id",
                                         "count", "max-fps", "primary-only", "keep-aspect",
                                         "idle",  "stop"};

bool Known(const std::string& name) {
  for (const char* k : kKnownOptions)
    if (name == k) return true;
  return false;
}

// A line the mode table ends at once whose first word is plainly one of our
// long options misspelt: "-idle" or "/idle" (the watcher's, with the wrong
// prefix), or two dashes before a name we do not have. Single-dash words of
// hosts (-fps, -delay) still end at once without a word.
std::string Misspelt(const std::vector<std::string>& args) {
  if (args.empty()) return "";
  const std::string& first = args[0];
  std::string name;
  if (first.rfind("--", 0) == 0) {
    name = first.substr(2, first.find('=') == std::string::npos ? std::string::npos
                                                                : first.find('=') - 2);
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) return "";
    if (!Known(name))
      return "Nivorelle.scr: unknown option " + nv::QuotedValue(first) + " (see --help)";
    return "";
  }
  if (first[0] == '-' || first[0] == '/') {
    name = first.substr(1, first.find('=') == std::string::npos ? std::string::npos
                                                                : first.find('=') - 1);
    if (name == "idle")
      return "Nivorelle.scr: unknown option " + nv::QuotedValue(first) +
             " (the idle watcher is --idle SECONDS)";
  }
  return "";
}

}  // namespace

StartOptions ParseStartOptions(const std::vector<std::string>& args, const char* xscreensaverWindow,
                               const char* insideXsecurelock) {
  StartOptions line;
  const std::string command = CommandText(args);
  line.mode = ModeFor(command);
  if (command.empty() && insideXsecurelock && std::string(insideXsecurelock) == "1" &&
      xscreensaverWindow) {
    if (const auto host = nv::ParseWindowId(xscreensaverWindow)) {
      line.start = Start::Hosted;
      line.target = Target::Root;
      line.window = *host;
      line.hostedByEnvironment = true;
    }
  }
  if (line.mode != Mode::End) return line;

  bool help = false, root = false, own = false;
  std::optional<uint32_t> id;
  RunOverrides overrides;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::optional<OptionWord> word = SplitOption(args[i]);
    const std::string name = word ? word->name : std::string();
    if (name == "help" || args[i] == "-h") {
      help = true;
    } else if (name == "root") {
      root = true;
    } else if (name == "window") {
      own = true;
    } else if (name == "window-id") {
      const std::optional<std::string> value = TakeValue(args, i, *word);
      if (!value) {
        line.error = "Nivorelle.scr: " + args[i] + " needs a window id (decimal or 0x hex)";
        line.start = Start::Bad;
        continue;
      }
      id = nv::ParseWindowId(*value);
      if (!id) {
        line.error = "Nivorelle.scr: " + nv::QuotedValue(*value) +
                     " is not a window id (decimal or 0x hex)";
        line.start = Start::Bad;
      }
    } else if (word) {
      const OverrideRead read = ReadOverride(args, i, *word, overrides);
      if (read.fault == OverrideFault::Ok) continue;
      const bool isCount = read.option == Override::Count;
      const std::string wants =
          isCount ? "a number of banknotes, " + std::to_string(settings::kNum.low) + " to " +
                        std::to_string(settings::kNum.high)
                  : "frames a second, " + std::to_string(settings::kMaxFps.low) + " (unpaced) to " +
                        std::to_string(kMaxFpsOverrideHigh);
      if (read.fault == OverrideFault::ValueMissing)
        line.error = "Nivorelle.scr: " + args[i] + " needs " + wants;
      else
        line.error = "Nivorelle.scr: " + std::string(isCount ? "--count" : "--max-fps") +
                     " takes " + wants + ", not " + nv::QuotedValue(read.value);
      line.start = Start::Bad;
    }
  }
  if (help) {
    line.start = Start::Help;
    return line;
  }
  if (line.start == Start::Bad) return line;
  if (!root && !own && !id) {
    // The mode table's "end at once", said where the line is plainly a typo.
    line.error = Misspelt(args);
    if (!line.error.empty()) line.start = Start::Bad;
    return line;
  }

  line.start = Start::Hosted;
  line.mode = Mode::Run;
  // In the renderer's own spelling, whatever the host's.
  line.rendererArgs = OverrideArgs(overrides);
  if (id) {
    line.target = Target::WindowId;
    line.window = *id;
  } else if (root) {
    line.target = Target::Root;
    // A host that names no usable window leaves the root window.
    if (xscreensaverWindow) line.window = nv::ParseWindowId(xscreensaverWindow).value_or(0);
  } else {
    line.target = Target::OwnWindow;
  }
  return line;
}

}  // namespace nv::launcher
