#pragma once
// `Nivorelle.scr --idle SECONDS`: the watcher that starts a run of this
// launcher (its /s) after SECONDS without input and ends it at the next
// input. Entered before any toolkit object is made.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "launcher/linux/session.h"

namespace nv::idle {

inline constexpr const char* kIdleLockName = "idle.lock";
// The watcher's own program, beside the launcher.
inline constexpr const char* kIdleProgramName = "nivorelle-idle";
inline constexpr int64_t kMaxIdleSeconds = 86400;

// SECONDS as given: a whole number from 1 to kMaxIdleSeconds, digits only
// (leading zeros read the same).
std::optional<int64_t> ParseIdleSeconds(const std::string& text);

// The watcher's lock file for one session, so each session of a user gets
// its watcher: keyed by the Wayland socket's path or the X display (its
// screen part dropped); kIdleLockName when neither is known.
std::string IdleLockName(launcher::Backend backend, const char* waylandDisplay,
                         const char* runtimeDir, const char* xDisplay);

// The program called name in the folder of the running one; empty when
// that folder is unknown.
std::string ProgramBeside(const char* name);

// For the launcher: becomes the watcher's own program with the same
// arguments; returns only when that cannot be run (the launcher then
// watches in its own process).
void ExecIdleProgram(const std::vector<std::string>& args);

// args: the whole command line after the program name, "--idle" first.
// The exit status: 0 when ended by a signal, the session's end or because
// another watcher runs; 1 for a bad line or no idle source.
int IdleCommand(const std::vector<std::string>& args, std::FILE* err);

}  // namespace nv::idle
