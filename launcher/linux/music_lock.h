#pragma once
// The music lock that keeps one host's many instances (one per monitor) to
// a single sound.

namespace nv::launcher {

inline constexpr const char* kMusicLockName = "music.lock";

// Takes the per-user music lock in the runtime folder and holds it for
// the life of the process. False when another process holds it (or the
// file cannot be opened): that instance stays silent.
bool TakeMusicLock();

}  // namespace nv::launcher
