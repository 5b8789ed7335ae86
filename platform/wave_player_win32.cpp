// The wave-sound player on Windows: the system's own.
#include "platform/wave_player.h"

#include <windows.h>
#include <mmsystem.h>

// The header's macro would rename ours.
#undef PlaySound

namespace nv {

static_assert(kSndAsync == SND_ASYNC && kSndLoop == SND_LOOP && kSndNoStop == SND_NOSTOP &&
              kSndNoDefault == SND_NODEFAULT && kSndAlias == SND_ALIAS &&
              kSndFilename == SND_FILENAME);

unsigned WaveOutGetNumDevs() { return waveOutGetNumDevs(); }

bool PlaySound(const char* name, uint32_t flags) {
  return PlaySoundA(name, nullptr, DWORD(flags)) != FALSE;
}

}  // namespace nv
