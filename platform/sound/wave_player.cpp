#include "platform/sound/wave_player.h"

#include <SDL_mixer.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/codepage.h"
#include "platform/safe_open.h"
#include "platform/sound/sound_output.h"

namespace nv {

namespace {

Mix_Chunk* chunk = nullptr;
int channel = -1;

void StopCurrent() {
  if (!chunk) return;
  Mix_HaltChannel(channel);
  Mix_FreeChunk(chunk);
  chunk = nullptr;
  channel = -1;
  sound::ReleaseOutput();
}

bool Sounding() { return chunk && Mix_Playing(channel) && Mix_GetChunk(channel) == chunk; }

}  // namespace

unsigned WaveOutGetNumDevs() { return unsigned(sound::CountOutputs()); }

bool PlaySound(const char* name, uint32_t flags) {
  if ((flags & kSndNoStop) && Sounding()) return false;
  StopCurrent();
  if (!name) return true;
  if ((flags & kSndLoop) && !(flags & kSndAsync)) return false;
  if (flags & kSndAlias) return false;
  std::string path = Cp932ToUtf8(name);
  if (path.empty() || !sound::AcquireOutput()) return false;
  // Through the checked stream: the mixer's own open would block on a FIFO.
  FILE* f = FopenForReading(path);
  SDL_RWops* rw = f ? SDL_RWFromFP(f, SDL_TRUE) : nullptr;
  if (f && !rw) std::fclose(f);
  chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
  if (!chunk) {
    sound::ReleaseOutput();
    return false;
  }
  channel = Mix_PlayChannel(-1, chunk, (flags & kSndLoop) ? -1 : 0);
  if (channel < 0) {
    Mix_FreeChunk(chunk);
    chunk = nullptr;
    sound::ReleaseOutput();
    return false;
  }
  if (!(flags & kSndAsync)) {
    while (Mix_Playing(channel)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    StopCurrent();
  }
  return true;
}

}  // namespace nv
