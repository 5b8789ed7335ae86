// The wave-sound player on Windows: the system's own.
#include <windows.h>
#include <mmsystem.h>

#include "platform/sound/wave_player.h"

namespace nv {

static_assert(kSndAsync == SND_ASYNC && kSndLoop == SND_LOOP && kSndNoStop == SND_NOSTOP &&
              kSndNoDefault == SND_NODEFAULT && kSndAlias == SND_ALIAS &&
              kSndFilename == SND_FILENAME);

unsigned WaveOutGetNumDevs() { return waveOutGetNumDevs(); }

bool PlaySound(const char* name, uint32_t flags) {
  return PlaySoundA(name, nullptr, DWORD(flags)) != FALSE;
}

}  // namespace nv
