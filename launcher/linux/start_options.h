#pragma once
// Hosted runs: the command lines that X11 screen-saver hosts use (--root,
// --window-id, -window), the usage text, and the music lock that keeps one
// host's many instances (one per monitor) to a single sound. Linux only.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "launcher/core/command_line.h"

namespace nv::launcher {

// How the launcher starts for a command line.
enum class Start {
  Original,  // one of the original modes (Mode says which)
  Hosted,  // a run drawn into a window named by the host
  Help,    // usage on stdout, nothing else
  Bad,     // a hosted option with an unusable value: one line, exit 1
};

// Which window a hosted run draws into.
enum class Target { Root, WindowId, OwnWindow };

struct CommandLine {
  Start start = Start::Original;
  Mode mode = Mode::End;  // for Start::Original
  Target target = Target::Root;
  // WindowId: the id given. Root: the host's window from
  // XSCREENSAVER_WINDOW, or 0 for the screen's root window.
  uint32_t window = 0;
  std::string error;  // for Start::Bad
};

// Decimal or 0x hex, the whole text, not 0 and within 32 bits.
std::optional<uint32_t> ParseWindowId(const std::string& text);

// args: the arguments after the program's name. xscreensaverWindow: the
// value of $XSCREENSAVER_WINDOW, or null when unset.
//
// Every command line that selects one of the original modes keeps it; only
// lines that would end at once become hosted (when they hold --root,
// --window-id or -window, in one or two dashes) or ask for help (--help,
// -h). In a hosted line the window id wins over --root, --root over
// -window, and anything else (-fps, unknown options) is ignored.
CommandLine ParseCommandLine(const std::vector<std::string>& args,
                             const char* xscreensaverWindow);

// The text --help prints.
std::string UsageText();

inline constexpr const char* kMusicLockName = "music.lock";

// Takes the per-user music lock in the hand-over folder and holds it for
// the life of the process. False when another process holds it (or the
// file cannot be opened): that instance stays silent.
bool TakeMusicLock();

}  // namespace nv::launcher
