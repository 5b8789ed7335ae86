#pragma once
// Where a user's runs note themselves for --stop and where the launcher's
// and the watcher's locks live: a private place of the user's that does not
// hang on the settings folder, so that a settings folder refused (another
// user's, open to others, a link) or impossible to make never leaves a run
// that --stop cannot see.
#include <string>

#include "platform/safe_open.h"

namespace nv::launcher {

// The folder's name inside $XDG_RUNTIME_DIR.
inline constexpr const char* kRuntimeFolderName = "nivorelle";

// $XDG_RUNTIME_DIR/nivorelle when XDG_RUNTIME_DIR is an absolute path (the
// folder is made, 0700, when missing); otherwise, or when that place is not
// the user's alone, the hand-over folder (made when missing), as before
// there was one. Opened once and checked through its handle: a folder, ours,
// writable by no one else. Not open when neither can be used. *note, when
// given, is one line for the user whenever the private place was not used:
// why, and where the runs and locks are kept instead (or that they cannot
// be kept); empty otherwise.
// With make false nothing is made: a folder missing is not open.
Folder OpenRuntimeFolder(std::string* note = nullptr, bool make = true);

// The path OpenRuntimeFolder would use, for messages and tests; nothing is
// made or checked.
std::string RuntimeFolderPath();

}  // namespace nv::launcher
