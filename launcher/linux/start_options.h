#pragma once
// How the launcher starts for its command line on Linux: a mode of the mode
// table, or a hosted run for the command lines that X11 screen-saver hosts
// use (--root, --window-id, -window), or the usage text.
#include <cstdint>
#include <string>
#include <vector>

#include "launcher/core/command_line.h"

namespace nv::launcher {

enum class Start {
  ModeTable,  // a mode of the mode table (Mode says which)
  Hosted,     // a run drawn into a window named by the host
  Help,       // usage on stdout, nothing else
  Bad,        // a hosted option with an unusable value: one line, exit 1
};

// Which window a hosted run draws into.
enum class Target { Root, WindowId, OwnWindow };

struct StartOptions {
  Start start = Start::ModeTable;
  Mode mode = Mode::End;  // for Start::ModeTable
  Target target = Target::Root;
  // WindowId: the id given. Root: the host's window from
  // XSCREENSAVER_WINDOW, or 0 for the screen's root window.
  uint32_t window = 0;
  std::string error;  // for Start::Bad
  // For Start::Hosted: the run's overrides of the settings file, as the
  // renderer takes them after its --window-id (--count N, --max-fps N,
  // --primary-only, --keep-aspect); the file itself is left as it is.
  std::vector<std::string> rendererArgs;
  // Hosted for an empty line only because xsecurelock's environment says so:
  // the window must still be found on the display, or the line runs as the
  // mode table says.
  bool hostedByEnvironment = false;
};

// args: the arguments after the program's name. xscreensaverWindow: the
// value of $XSCREENSAVER_WINDOW, or null when unset. insideXsecurelock: the
// value of $XSECURELOCK_INSIDE_SAVER_MULTIPLEX, which xsecurelock (1.5) sets
// to "1" for the savers it starts on each monitor, or null when unset.
//
// Every command line whose mode the mode table picks keeps it; only lines
// that the table ends at once become hosted (when they hold --root,
// --window-id or -window, in one or two dashes) or ask for help (--help,
// -h). In a hosted line the window id wins over --root, --root over
// -window, and anything else (-fps, unknown options) is ignored. Window ids
// are read by ParseWindowId (platform/window_id.h).
//
// A hosted line may also override the file for its run: --count N (100 to
// 5000), --max-fps N (0 to 1000, 0 unpaced), --primary-only, --keep-aspect;
// a value as "--count N" or "--count=N". A missing, non-decimal or
// out-of-range value makes the line Bad, as an unusable window id does: a
// host's typo is said, not quietly clamped. The last of a repeated option
// wins.
//
// An empty line, which the mode table runs in windows of its own, is hosted
// instead when xsecurelock started it (insideXsecurelock "1") and names a
// usable window in xscreensaverWindow: a saver wrapper that drops
// xsecurelock's -root would otherwise leave its screen black. Such a line is
// marked hostedByEnvironment.
StartOptions ParseStartOptions(const std::vector<std::string>& args, const char* xscreensaverWindow,
                               const char* insideXsecurelock = nullptr);

}  // namespace nv::launcher
