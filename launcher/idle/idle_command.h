#pragma once
// `Nivorelle.scr --idle SECONDS`: the watcher that starts a run of this
// launcher (its /s) after SECONDS without input and ends it at the next
// input. Entered before any toolkit object is made.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace nv::idle {

inline constexpr const char* kIdleLockName = "idle.lock";
inline constexpr int64_t kMaxIdleSeconds = 86400;

// SECONDS as given: a whole number from 1 to kMaxIdleSeconds, digits only.
std::optional<int64_t> ParseIdleSeconds(const std::string& text);

// args: the whole command line after the program name, "--idle" first.
// The exit status: 0 when ended by a signal, the session's end or because
// another watcher runs; 1 for a bad line or no idle source.
int IdleCommand(const std::vector<std::string>& args, std::FILE* err);

}  // namespace nv::idle
