#include "launcher/linux/start_options.h"

#include <cctype>
#include <optional>

#include "platform/window_id.h"

namespace nv::launcher {

namespace {

// The option's name without its one or two dashes; empty for a non-option.
std::string OptionName(const std::string& arg) {
  if (arg.rfind("--", 0) == 0) return arg.substr(2);
  if (arg.rfind('-', 0) == 0) return arg.substr(1);
  return std::string();
}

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

  bool help = false, root = false, own = false, primaryOnly = false, keepAspect = false;
  std::optional<uint32_t> id;
  std::optional<int> count, maxFps;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = OptionName(args[i]);
    std::string value;
    bool inlineValue = false;
    if (const size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      inlineValue = true;
    }
    if (name == "help" || args[i] == "-h") {
      help = true;
    } else if (name == "root") {
      root = true;
    } else if (name == "window") {
      own = true;
    } else if (name == "primary-only") {
      primaryOnly = true;
    } else if (name == "keep-aspect") {
      keepAspect = true;
    } else if (name == "count" || name == "max-fps") {
      const bool isCount = name == "count";
      const char* wants = isCount ? "a number of banknotes, 100 to 5000"
                                  : "frames a second, 0 (unpaced) to 1000";
      if (!inlineValue) {
        if (i + 1 >= args.size()) {
          line.error = "Nivorelle.scr: " + args[i] + " needs " + wants;
          line.start = Start::Bad;
          continue;
        }
        value = args[++i];
      }
      const auto n = isCount ? NumberIn(value, 100, 5000) : NumberIn(value, 0, 1000);
      if (!n) {
        line.error = "Nivorelle.scr: " + std::string(isCount ? "--count" : "--max-fps") +
                     " takes " + wants + ", not " + nv::QuotedValue(value);
        line.start = Start::Bad;
      }
      (isCount ? count : maxFps) = n;
    } else if (name == "window-id") {
      if (!inlineValue) {
        if (i + 1 >= args.size()) {
          line.error = "Nivorelle.scr: " + args[i] + " needs a window id (decimal or 0x hex)";
          line.start = Start::Bad;
          continue;
        }
        value = args[++i];
      }
      id = nv::ParseWindowId(value);
      if (!id) {
        line.error = "Nivorelle.scr: " + nv::QuotedValue(value) +
                     " is not a window id (decimal or 0x hex)";
        line.start = Start::Bad;
      }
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
  if (count) line.rendererArgs.insert(line.rendererArgs.end(), {"--count", std::to_string(*count)});
  if (maxFps)
    line.rendererArgs.insert(line.rendererArgs.end(), {"--max-fps", std::to_string(*maxFps)});
  if (primaryOnly) line.rendererArgs.push_back("--primary-only");
  if (keepAspect) line.rendererArgs.push_back("--keep-aspect");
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
