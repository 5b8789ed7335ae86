#pragma once
// The wave-sound player: one sound at a time, played once or looped.
#include <cstdint>

// windows.h's macro (PlaySoundA/W) would rename ours where it came first.
#ifdef PlaySound
#undef PlaySound
#endif

namespace nv {

// Flags of PlaySound.
inline constexpr uint32_t kSndSync = 0x0000;
inline constexpr uint32_t kSndAsync = 0x0001;
inline constexpr uint32_t kSndNoDefault = 0x0002;
inline constexpr uint32_t kSndLoop = 0x0008;
inline constexpr uint32_t kSndNoStop = 0x0010;
inline constexpr uint32_t kSndAlias = 0x00010000;
inline constexpr uint32_t kSndFilename = 0x00020000;

// Number of sound outputs: 0 when no sound server or device is reachable.
unsigned WaveOutGetNumDevs();

// Plays the sound file name (CP932 bytes), stopping whatever played before.
// With kSndAsync it returns at once, with kSndLoop too it repeats until the
// next call; without kSndAsync it returns when the sound has ended. A null
// name stops the sound and frees the output. There are no sound aliases
// here, so a name is always a file path; a file that cannot be played gives
// false and no sound. kSndLoop needs kSndAsync.
bool PlaySound(const char* name, uint32_t flags);

}  // namespace nv
